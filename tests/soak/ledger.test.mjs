import { describe, expect, it } from 'vitest';
import { Ledger, check } from './ledger.mjs';

function ledger() {
  const l = new Ledger();
  l.orderPlaced('a', 'o1');
  l.orderPlaced('a', 'o2');
  l.orderUnanswered('a');
  l.messageSent('c1', 'm1', true);
  l.messageSent('c1', 'm2', false);
  l.cartWritten('a', [{ productId: 'p1', quantity: 1 }], true);
  l.cartWritten('a', [{ productId: 'p2' }], false);
  return l;
}

function state(overrides) {
  return {
    orders: new Map(overrides.orders ?? [['a', ['o1', 'o2', 'o3']]]),
    messages: new Map(overrides.messages ?? [['c1', ['m1', 'm2']]]),
    carts: new Map(overrides.carts ?? [['a', [{ productId: 'p2' }]]]),
  };
}

describe('the soak check', () => {
  it('accepts every acknowledged write once, and unanswered writes either way', () => {
    expect(check(ledger(), state({}))).toEqual([]);
    expect(
      check(
        ledger(),
        state({
          orders: [['a', ['o2', 'o1']]],
          messages: [['c1', ['m1']]],
          carts: [['a', [{ quantity: 1, productId: 'p1' }]]], // keys in another order
        }),
      ),
    ).toEqual([]);
  });

  it.each([
    ['a lost order', { orders: [['a', ['o2']]] }, 'a: order o1 lost'],
    [
      'an order for nothing sent',
      { orders: [['a', ['o1', 'o2', 'o3', 'o4']]] },
      'a: 4 orders for 3 sent',
    ],
    ['a lost message', { messages: [['c1', ['m2']]] }, 'c1: message m1 lost'],
    [
      'a duplicate message',
      { messages: [['c1', ['m1', 'm2', 'm1']]] },
      'c1: message m1 stored 2 times',
    ],
    ['a message never sent', { messages: [['c1', ['m1', 'x']]] }, 'c1: message x was never sent'],
    ['an older cart', { carts: [['a', []]] }, 'a: cart holds [], not what was acknowledged'],
  ])('catches %s', (_, overrides, fault) => {
    expect(check(ledger(), state(overrides))).toEqual([fault]);
  });
});
