import type { CartLine } from '../core';

export const minQuantity = 1;
export const maxQuantity = 10;

export function clampQuantity(quantity: number): number {
  return Math.min(maxQuantity, Math.max(minQuantity, Math.round(quantity)));
}

// The line's quantity changed by a step, within 1..10; the other lines as they were.
export function withQuantityStep(lines: readonly CartLine[], productId: string, step: number) {
  return lines.map((line) =>
    line.productId === productId
      ? { ...line, quantity: clampQuantity(Number(line.quantity) + step) }
      : line,
  );
}

export interface OrderContact {
  name: string;
  phone: string;
  address: string;
  note: string;
}

export const emptyContact: OrderContact = { name: '', phone: '', address: '', note: '' };

// A contact name with a visible character, and a phone entry with at least seven digits among
// whatever else was typed.
export function contactValid(contact: OrderContact): boolean {
  return contact.name.trim() !== '' && (contact.phone.match(/[0-9]/g) ?? []).length >= 7;
}

// The sample request sent to service: the lines' Chinese names (or ids for patterns the
// catalogue no longer has), in the interface language of the moment.
export function sampleRequest(
  lines: readonly CartLine[],
  names: ReadonlyMap<string, string>,
  zh: boolean,
) {
  const listed = lines.map((line) => names.get(line.productId) ?? line.productId).join('、');
  return {
    text: zh
      ? `我想申请这几款样品：${listed}。请确认能否寄样、规格与报价。`
      : `I would like samples of: ${listed}. Please confirm availability, specs and a quote.`,
    card: {
      type: 'surface' as const,
      id: lines[0]?.productId ?? '',
      title: zh ? `共 ${lines.length} 款` : `${lines.length} surfaces`,
    },
    clientMessageId: `cart-${Date.now()}`,
  };
}
