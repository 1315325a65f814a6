// A rectangle on a photo in fractions of its width and height, origin at the top-left corner.
export interface RegionBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

// The smallest side of a frame the user draws or types, and of the frames of a request.
export const minFrameSide = 0.02;
const edgeTolerance = 1.000001;

// A fresh box with exactly the four fields, or none when the value is not a valid box.
export function normalizeBox(value: unknown, minSide = minFrameSide): RegionBox | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const { x, y, width, height } = value as Record<string, unknown>;
  if (
    typeof x !== 'number' ||
    typeof y !== 'number' ||
    typeof width !== 'number' ||
    typeof height !== 'number'
  ) {
    return undefined;
  }
  const valid =
    [x, y, width, height].every(Number.isFinite) &&
    x >= 0 &&
    y >= 0 &&
    width > 0 &&
    height > 0 &&
    width >= minSide &&
    height >= minSide &&
    x + width <= edgeTolerance &&
    y + height <= edgeTolerance;
  return valid ? { x, y, width, height } : undefined;
}

export interface Point {
  x: number;
  y: number;
}

const clampUnit = (value: number) => Math.min(1, Math.max(0, value));

// The frame a drag from one point to another draws, clamped to the photo; none for a drag
// shorter than the smallest side in either direction.
export function boxFromPoints(start: Point, end: Point): RegionBox | undefined {
  const [x1, x2] = [clampUnit(start.x), clampUnit(end.x)];
  const [y1, y2] = [clampUnit(start.y), clampUnit(end.y)];
  const x = Math.min(x1, x2);
  const y = Math.min(y1, y2);
  return normalizeBox({ x, y, width: Math.max(x1, x2) - x, height: Math.max(y1, y2) - y });
}
