// What the soak's clients were told the server had written, and the check of the server's
// data against it once the soak is over. A write is acknowledged when its answer said so; a
// write whose answer never came (the server was killed) may or may not have landed.

export class Ledger {
  constructor() {
    /** customer -> { acked: Set of order ids, unanswered: number } */
    this.orders = new Map();
    /** conversation -> { acked: Set of client message ids, tried: Set } */
    this.messages = new Map();
    /** customer -> list of { items, acked } in the order they were sent */
    this.carts = new Map();
  }

  #entry(map, key, make) {
    if (!map.has(key)) map.set(key, make());
    return map.get(key);
  }

  orderPlaced(customer, id) {
    this.#entry(this.orders, customer, () => ({ acked: new Set(), unanswered: 0 })).acked.add(id);
  }
  orderUnanswered(customer) {
    this.#entry(this.orders, customer, () => ({ acked: new Set(), unanswered: 0 })).unanswered++;
  }
  messageSent(conversation, clientId, acked) {
    const entry = this.#entry(this.messages, conversation, () => ({
      acked: new Set(),
      tried: new Set(),
    }));
    entry.tried.add(clientId);
    if (acked) entry.acked.add(clientId);
  }
  cartWritten(customer, items, acked) {
    this.#entry(this.carts, customer, () => []).push({ items, acked });
  }

  counts() {
    const sum = (map, f) => [...map.values()].reduce((n, v) => n + f(v), 0);
    return {
      orders: sum(this.orders, (v) => v.acked.size),
      messages: sum(this.messages, (v) => v.acked.size),
      carts: sum(this.carts, (v) => v.filter((w) => w.acked).length),
    };
  }
}

// The server answers an object's keys in an order of its own.
const canonical = (v) =>
  Array.isArray(v)
    ? v.map(canonical)
    : v && typeof v === 'object'
      ? Object.fromEntries(
          Object.keys(v)
            .sort()
            .map((k) => [k, canonical(v[k])]),
        )
      : v;
const same = (a, b) => JSON.stringify(canonical(a)) === JSON.stringify(canonical(b));

/**
 * The faults in the server's data: `state` holds, per customer, the ids of the orders it lists
 * and its current cart's items, and per conversation the client ids of its messages in order.
 * @returns {string[]} one line per fault; none when every acknowledged write is there once
 */
export function check(ledger, state) {
  const faults = [];
  for (const [customer, { acked, unanswered }] of ledger.orders) {
    const listed = state.orders.get(customer) ?? [];
    const seen = new Set(listed);
    if (seen.size !== listed.length) faults.push(`${customer}: an order is listed twice`);
    for (const id of acked) if (!seen.has(id)) faults.push(`${customer}: order ${id} lost`);
    if (seen.size > acked.size + unanswered)
      faults.push(`${customer}: ${seen.size} orders for ${acked.size + unanswered} sent`);
  }
  for (const [conversation, { acked, tried }] of ledger.messages) {
    const counts = new Map();
    for (const id of state.messages.get(conversation) ?? [])
      counts.set(id, (counts.get(id) ?? 0) + 1);
    for (const [id, n] of counts) {
      if (n > 1) faults.push(`${conversation}: message ${id} stored ${n} times`);
      if (!tried.has(id)) faults.push(`${conversation}: message ${id} was never sent`);
    }
    for (const id of acked) if (!counts.has(id)) faults.push(`${conversation}: message ${id} lost`);
  }
  for (const [customer, writes] of ledger.carts) {
    const last = writes.findLastIndex((w) => w.acked);
    // The last acknowledged cart, or one sent after it whose answer never came.
    const possible = writes.slice(Math.max(last, 0)).map((w) => w.items);
    if (last < 0) possible.push([]);
    const current = state.carts.get(customer) ?? [];
    if (!possible.some((items) => same(items, current)))
      faults.push(`${customer}: cart holds ${JSON.stringify(current)}, not what was acknowledged`);
  }
  return faults;
}
