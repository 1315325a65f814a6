import { apiRequest, type ApiRequestOptions } from '../request/apiRequest';

// One line of the sample cart as the server returns it; written back as read, so fields the
// server adds go back unchanged.
export interface CartLine {
  productId: string;
  sampleSize: string;
  quantity: number;
  [member: string]: unknown;
}

function isCartLine(value: unknown): value is CartLine {
  if (typeof value !== 'object' || value === null) return false;
  const { productId } = value as { productId?: unknown };
  return typeof productId === 'string' && productId !== '';
}

// The lines of `GET /sample-carts/current`; a missing cart or list is an empty cart.
export function readCartLines(answer: unknown): CartLine[] {
  const items = (answer as { item?: { items?: unknown } | null } | undefined)?.item?.items;
  return Array.isArray(items) ? items.filter(isCartLine) : [];
}

export function readSampleCart(options: ApiRequestOptions = {}): Promise<CartLine[]> {
  return apiRequest('/sample-carts/current', options).then(readCartLines);
}

// The cart is always written whole.
export function writeSampleCart(
  lines: readonly CartLine[],
  options: ApiRequestOptions = {},
): Promise<unknown> {
  return apiRequest('/sample-carts', {
    ...options,
    method: 'POST',
    body: JSON.stringify({ productIds: lines.map((line) => line.productId), items: lines }),
  });
}

// The cart with a pattern's A4 sample appended, unless the pattern is already in it.
export function withProduct(lines: readonly CartLine[], productId: string): CartLine[] {
  if (lines.some((line) => line.productId === productId)) return [...lines];
  return [...lines, { productId, sampleSize: 'A4', quantity: 1 }];
}
