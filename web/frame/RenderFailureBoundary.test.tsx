import { fireEvent, render, screen } from '@testing-library/preact';
import { describe, expect, it, vi } from 'vitest';
import { RenderFailureBoundary } from './RenderFailureBoundary';

describe('render failure boundary', () => {
  it('shows a notice instead of a blank page, reports the error and builds again on reload', () => {
    const report = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let fail = true;
    function Fragile() {
      if (fail) throw new Error('bad record');
      return <p>花色库</p>;
    }
    render(
      <RenderFailureBoundary>
        <Fragile />
      </RenderFailureBoundary>,
    );
    expect(screen.getByRole('alert')).toHaveTextContent('这部分页面出现问题，暂时无法显示。');
    expect(report).toHaveBeenCalledWith('TALVERO view failed to render', expect.any(Error));
    fail = false;
    fireEvent.click(screen.getByRole('button', { name: '重新加载' }));
    expect(screen.getByText('花色库')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
    report.mockRestore();
  });
});
