import { Component, Fragment, type ComponentChildren } from 'preact';
import { useLanguage } from '../i18n';

interface BoundaryState {
  failed: boolean;
  // Raised by "reload": the children are built again from scratch.
  attempt: number;
}

function RenderFailureNotice({ onReload }: { onReload: () => void }) {
  const zh = useLanguage() === 'zh';
  return (
    <div class="render-failure" role="alert">
      <p>
        {zh
          ? '这部分页面出现问题，暂时无法显示。'
          : 'Something went wrong and this part of the page cannot be shown.'}
      </p>
      <button type="button" class="primary-button" onClick={onReload}>
        {zh ? '重新加载' : 'Reload'}
      </button>
    </div>
  );
}

// A view that throws while rendering shows a short notice with a way back instead of leaving
// the window blank; the error still reaches the console for whoever looks into it.
export class RenderFailureBoundary extends Component<
  { children?: ComponentChildren },
  BoundaryState
> {
  override state: BoundaryState = { failed: false, attempt: 0 };

  static override getDerivedStateFromError(): Partial<BoundaryState> {
    return { failed: true };
  }

  override componentDidCatch(error: unknown): void {
    console.error('TALVERO view failed to render', error);
  }

  override render() {
    if (this.state.failed) {
      return (
        <RenderFailureNotice
          onReload={() => this.setState(({ attempt }) => ({ failed: false, attempt: attempt + 1 }))}
        />
      );
    }
    return <Fragment key={this.state.attempt}>{this.props.children}</Fragment>;
  }
}
