import { fireEvent, render, screen } from '@testing-library/preact';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { MaterialImage, type MaterialImageProps } from './MaterialImage';

const src = 'https://core.talvero.test/api/v1/catalog/materials/m/assets/preview/0';

// Browsers reflect `draggable` between property and attribute; happy-dom has no property.
beforeAll(() => {
  if ('draggable' in HTMLElement.prototype) return;
  Object.defineProperty(HTMLElement.prototype, 'draggable', {
    configurable: true,
    get(this: HTMLElement) {
      return this.getAttribute('draggable') === 'true';
    },
    set(this: HTMLElement, value: boolean) {
      this.setAttribute('draggable', String(value));
    },
  });
});

function show(props: Partial<MaterialImageProps> = {}) {
  const view = render(
    <MaterialImage src={src} alt="雾银拉丝" unavailableText="材质预览暂不可用" {...props} />,
  );
  const frame = view.container.firstElementChild as HTMLElement;
  return { frame, ...view };
}

function load(width: number, height: number) {
  const picture = screen.getByRole('img');
  Object.defineProperty(picture, 'naturalWidth', { configurable: true, value: width });
  Object.defineProperty(picture, 'naturalHeight', { configurable: true, value: height });
  fireEvent.load(picture);
  return picture;
}

describe('MaterialImage', () => {
  it('shows a lazily loaded, undraggable, asynchronously decoded picture with a loading status', () => {
    const { frame } = show();
    const picture = screen.getByRole('img', { name: '雾银拉丝' });
    expect(picture).toHaveAttribute('src', src);
    expect(picture).toHaveAttribute('loading', 'lazy');
    expect(picture).toHaveAttribute('decoding', 'async');
    expect(picture).toHaveAttribute('draggable', 'false');
    expect(screen.getByRole('status')).toHaveTextContent('图片加载中 / Loading image…');
    expect(frame.style.aspectRatio).toBe('0.75 / 1');
    expect(frame.style.width).toBe('100%');
  });

  it('shows the unavailable text at once for an empty source, without loading status', () => {
    show({ src: '' });
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.getByRole('status')).toHaveTextContent('材质预览暂不可用');
    expect(screen.queryByText(/Loading image/)).toBeNull();
  });

  it('shows the unavailable text after a load error, and tries again for a new source', () => {
    const { rerender } = show();
    fireEvent.error(screen.getByRole('img'));
    expect(screen.queryByRole('img')).toBeNull();
    expect(screen.getByRole('status')).toHaveTextContent('材质预览暂不可用');
    rerender(
      <MaterialImage src={`${src}?v=2`} alt="雾银拉丝" unavailableText="材质预览暂不可用" />,
    );
    expect(screen.getByRole('img')).toHaveAttribute('src', `${src}?v=2`);
    expect(screen.getByRole('status')).toHaveTextContent('Loading image…');
  });

  it('asks again for a failed picture on a new attempt, and keeps a loaded one', () => {
    const props = { src, alt: '雾银拉丝', unavailableText: '材质预览暂不可用' };
    const { rerender } = show({ retry: 1 });
    fireEvent.error(screen.getByRole('img'));
    rerender(<MaterialImage {...props} retry={1} />);
    expect(screen.queryByRole('img')).toBeNull();
    rerender(<MaterialImage {...props} retry={2} />);
    load(300, 400);
    rerender(<MaterialImage {...props} retry={3} />);
    expect(screen.getByRole('img')).toBeInTheDocument();
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('turns a landscape picture a quarter clockwise to fill the portrait frame', () => {
    const onReady = vi.fn();
    const { frame } = show({ onReady });
    const picture = load(1600, 900);
    expect(picture.style.transform).toBe('translate(-50%, -50%) rotate(90deg)');
    // Turned, the picture's box is the frame's height wide and the frame's width high.
    expect(picture.style.width).toBe(`${100 / 0.75}%`);
    expect(picture.style.height).toBe('75%');
    expect(frame.style.aspectRatio).toBe('0.75 / 1');
    expect(screen.queryByRole('status')).toBeNull();
    expect(onReady).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a landscape picture with keep-orientation', 1600, 900, true],
    ['a portrait picture', 900, 1600, false],
  ])('does not turn %s', (_, width, height, keepOrientation) => {
    show({ keepOrientation });
    const picture = load(width, height);
    expect(picture.style.transform).toBe('');
    expect(picture.style.width).toBe('100%');
    expect(picture.style.height).toBe('100%');
  });

  it.each([
    ['a turned landscape picture', false, 900 / 1600],
    ['a landscape picture kept as it is', true, 1600 / 900],
  ])('in the natural frame takes the ratio of %s', (_, keepOrientation, ratio) => {
    const { frame } = show({
      naturalFrame: true,
      keepOrientation,
      fitBox: { width: 800, height: 600 },
    });
    expect(frame.style.aspectRatio).toBe('0.75 / 1');
    load(1600, 900);
    expect(frame.style.aspectRatio).toBe(`${ratio} / 1`);
    expect(frame.style.width).toBe(`${Math.min(600 * ratio, 800)}px`);
  });

  it('scales the natural frame, and fits the window when no box is given', () => {
    const { frame, rerender } = show({
      naturalFrame: true,
      fitBox: { width: 300, height: 600 },
      scale: 2,
    });
    expect(frame.style.width).toBe('600px');
    expect(frame.style.maxWidth).toBe('100%');
    rerender(<MaterialImage src={src} alt="" unavailableText="" naturalFrame />);
    expect(frame.style.width).toBe('calc(min(54vh * 0.75, 100vw) * 1)');
  });

  it('loads eagerly and contains the picture when asked', () => {
    show({ loading: 'eager', fit: 'contain' });
    expect(screen.getByRole('img')).toHaveAttribute('loading', 'eager');
    expect(screen.getByRole('img').style.objectFit).toBe('contain');
  });
});
