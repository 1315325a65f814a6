import { fireEvent, render, screen } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { MediaAlbum } from './MediaAlbum';
import { resolveMediaUrl, type MediaItem } from './mediaItem';
import { categoryItems } from './ProductMediaGallery';
import { swipeOutcome } from './swipe';
import {
  anchorFractions,
  anchorShift,
  clampScale,
  viewerKeyAction,
  wheelScale,
} from './viewerZoom';

const hexes = (n: number) => 'a'.repeat(n);
const asset = `/api/v1/media/assets/${hexes(64)}`;
const preview = `/api/v1/catalog/materials/material-${hexes(24)}/assets/preview/0`;

describe('resolveMediaUrl', () => {
  it.each([
    [asset, true],
    [preview, true],
    [`/api/v1/staff-materials/materials/material-${hexes(24)}/assets/hd/3`, true],
    [`/api/v1/catalog/materials/material-${hexes(24)}/assets/original/0`, false],
    [`/api/v1/media/assets/${hexes(63)}`, false],
    [`/api/v1/media/assets/${'A'.repeat(64)}`, false],
    [`https://cdn.example${asset}`, false],
    [`${asset}?x=1`, false],
    ['', false],
  ])('%s is admitted: %s', (path, admitted) => {
    const resolved = resolveMediaUrl(path);
    expect(resolved !== '').toBe(admitted);
    if (admitted)
      expect(resolved).toMatch(new RegExp(`^https?://[^/]+${path.replace(/[?]/g, '\\?')}$`));
  });
});

describe('viewer zoom', () => {
  it.each([
    [0.5, 1],
    [3.8 + 0.5, 4],
    [2.5, 2.5],
  ])('clamps %s to %s', (scale, clamped) => expect(clampScale(scale)).toBe(clamped));

  it.each([
    ['no vertical movement', 1, 0, 0, undefined],
    ['scrolling down zooms out', 2, 100, 0, 2 * Math.exp(-0.2)],
    ['a large delta counts as 200 pixels', 1, -5000, 0, Math.exp(0.4)],
    ['lines count 16 pixels', 1, -3, 1, Math.exp(0.096)],
    ['pages count the stage height', 2, 1, 2, 2 * Math.exp(-0.4)],
  ])('wheel: %s', (_, scale, deltaY, mode, expected) => {
    const result = wheelScale(scale, deltaY, mode, 500);
    if (expected === undefined) expect(result).toBeUndefined();
    else expect(result).toBeCloseTo(expected, 10);
  });

  it.each([
    ['+', {}, 'zoom-in'],
    ['=', {}, 'zoom-in'],
    ['-', {}, 'zoom-out'],
    ['−', {}, 'zoom-out'],
    ['0', {}, 'fit'],
    ['Home', {}, 'fit'],
    ['+', { ctrlKey: true }, undefined],
    ['0', { altKey: true }, undefined],
    ['x', {}, undefined],
  ])('key %s %j does %s', (key, modifiers, action) => {
    expect(
      viewerKeyAction({ key, ctrlKey: false, metaKey: false, altKey: false, ...modifiers }),
    ).toBe(action);
  });

  it('keeps the picture point under the anchor', () => {
    const before = { left: 100, top: 50, width: 400, height: 300 };
    const fractions = anchorFractions(before, 200, 125)!;
    expect(fractions).toEqual([0.25, 0.25]);
    // Twice the size, same top-left: the point moved 100 right and 75 down.
    const after = { left: 100, top: 50, width: 800, height: 600 };
    expect(anchorShift(after, fractions, 200, 125)).toEqual([100, 75]);
    expect(anchorFractions({ ...before, width: 0 }, 1, 1)).toBeUndefined();
    expect(anchorFractions(before, -50, 900)).toEqual([0, 1]);
  });
});

describe('album swipe', () => {
  const start = { pointerId: 1, x: 100, y: 100, time: 0 };
  it.each([
    ['46 px left, 20 down steps forward', -46, 20, 100, false, 1, true],
    ['46 px right, 20 down steps back', 46, 20, 100, false, -1, true],
    ['46 px with 40 vertical does not step', 46, 40, 100, false, 0, true],
    ['a tap neither steps nor suppresses', 3, 2, 100, false, 0, false],
    ['a long press suppresses the click', 0, 0, 600, false, 0, true],
    ['a cancel never steps', -80, 0, 100, true, 0, true],
  ])('%s', (_, dx, dy, time, cancelled, step, suppressClick) => {
    expect(swipeOutcome(start, { x: 100 + dx, y: 100 + dy, time, cancelled })).toEqual({
      step,
      suppressClick,
    });
  });
});

const item = (id: string, extra: Partial<MediaItem> = {}): MediaItem => ({
  id,
  url: asset,
  label: { zh: `视角${id}`, en: `View ${id}` },
  ...extra,
});

describe('media album', () => {
  it('says so when a category holds no pictures', () => {
    render(<MediaAlbum items={[]} zh title="整板" />);
    expect(screen.getByText('该分类暂无图片。')).toBeInTheDocument();
  });

  it('steps within the list and numbers its thumbnails', () => {
    render(<MediaAlbum items={[item('1'), item('2')]} zh title="整板" />);
    const previous = screen.getByRole('button', { name: '上一张图片' });
    const next = screen.getByRole('button', { name: '下一张图片' });
    expect(previous).toBeDisabled();
    fireEvent.click(next);
    expect(next).toBeDisabled();
    expect(screen.getByText('视角2 2 / 2')).toBeInTheDocument();
    fireEvent.keyDown(screen.getByRole('button', { name: '查看大图: 视角2' }), {
      key: 'ArrowLeft',
    });
    expect(screen.getByRole('button', { name: '视角1' })).toHaveAttribute('aria-pressed', 'true');
  });

  it('cannot open a picture whose address the server does not own', () => {
    render(
      <MediaAlbum
        items={[item('1', { url: 'https://elsewhere.example/a.jpg', thumbnail: asset })]}
        zh
        title="t"
      />,
    );
    const main = screen.getByRole('button', { name: '查看大图: 视角1' });
    expect(main).toBeDisabled();
    expect(main).toHaveTextContent('图片暂不可用');
  });

  it('opens the viewer and Escape closes only the album', () => {
    let outside = 0;
    document.addEventListener('keydown', () => (outside += 1), true);
    render(<MediaAlbum items={[item('1')]} zh={false} title="Sheet" />);
    fireEvent.click(screen.getByRole('button', { name: 'Open large image: View 1' }));
    expect(screen.getByRole('button', { name: 'Close preview ×' })).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('button', { name: 'Close preview ×' })).toBeNull();
    expect(outside).toBe(0);
  });
});

describe('product media', () => {
  const media = new Map([
    ['sheet', [] as MediaItem[]],
    ['render', [item('r')]],
  ]);
  it.each([
    ['a sheet sent empty stays empty', media, 'sheet', preview, []],
    ['a category the server sent', media, 'render', preview, ['r']],
    ['no answer yet: the sheet falls back', undefined, 'sheet', preview, ['fallback-sheet']],
    ['no answer and no fallback', undefined, 'sheet', '', []],
    ['no answer: other categories are empty', undefined, 'texture', preview, []],
  ] as const)('%s', (_, sent, key, fallback, ids) => {
    expect(categoryItems(sent, key, fallback).map((entry) => entry.id)).toEqual(ids);
  });
});
