// The viewer's zoom rules, apart from the view so that they can be checked without a layout.

export const minScale = 1;
export const maxScale = 4;
export const zoomStep = 0.5;
// The stage's padding on every side, which the fit box leaves free.
export const stagePadding = 12;

export function clampScale(scale: number): number {
  return Math.min(maxScale, Math.max(minScale, scale));
}

const wheelRate = 0.002;
const maxWheelDelta = 200;

// The scale after one wheel event, or undefined for an event without vertical movement. One
// event changes the scale by at most e^0.4 either way; scrolling down zooms out.
export function wheelScale(
  scale: number,
  deltaY: number,
  deltaMode: number,
  pageHeight: number,
): number | undefined {
  if (deltaY === 0) return undefined;
  const unit = deltaMode === 1 ? 16 : deltaMode === 2 ? pageHeight : 1;
  const d = Math.min(maxWheelDelta, Math.max(-maxWheelDelta, deltaY * unit));
  return scale * Math.exp(-wheelRate * d);
}

export type ViewerKeyAction = 'zoom-in' | 'zoom-out' | 'fit';

const keyActions: Readonly<Record<string, ViewerKeyAction>> = {
  '+': 'zoom-in',
  '=': 'zoom-in',
  '-': 'zoom-out',
  '−': 'zoom-out',
  '0': 'fit',
  Home: 'fit',
};

export function viewerKeyAction(event: {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
}): ViewerKeyAction | undefined {
  if (event.ctrlKey || event.metaKey || event.altKey) return undefined;
  return Object.hasOwn(keyActions, event.key) ? keyActions[event.key] : undefined;
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

// Where a screen point lies inside the picture, as fractions 0 to 1; none for an empty box.
export function anchorFractions(box: Box, x: number, y: number): [number, number] | undefined {
  if (box.width <= 0 || box.height <= 0) return undefined;
  const clamp = (value: number) => Math.min(1, Math.max(0, value));
  return [clamp((x - box.left) / box.width), clamp((y - box.top) / box.height)];
}

// The scroll shift that puts the same picture point back under the anchor after a zoom.
export function anchorShift(
  box: Box,
  fractions: [number, number],
  x: number,
  y: number,
): [number, number] {
  return [box.left + fractions[0] * box.width - x, box.top + fractions[1] * box.height - y];
}

// The box the picture fits into at scale 1: the stage's client area less its padding.
export function fitBoxOf(clientWidth: number, clientHeight: number) {
  return {
    width: Math.max(1, clientWidth - 2 * stagePadding),
    height: Math.max(1, clientHeight - 2 * stagePadding),
  };
}
