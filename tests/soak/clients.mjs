// The soak's customers: each signs up once, then browses, searches, fills its sample cart,
// places orders, chats with client message ids and attachments, and searches by photo, as long
// as the soak lasts. Some connections are slow or abandoned on purpose. Every write that is
// acknowledged goes into the ledger.
import { Agent, request } from 'node:http';
import { connect } from 'node:net';

const agent = new Agent({ keepAlive: true, maxSockets: Infinity });
const timeoutMs = 20_000;

export class Tally {
  constructor() {
    this.requests = 0;
    this.byStatus = new Map();
    this.serverErrors = []; // { what, status, sinceStart (ms) }
    this.unanswered = 0; // no answer: refused or cut while the server was down or going down
    this.unansweredWhileUp = [];
  }
}

/** One request; answers { status, body } or { status: 0 } when no answer came. */
export function call(ctx, method, path, { body, token } = {}) {
  const payload = body === undefined ? undefined : Buffer.from(JSON.stringify(body));
  const upWhenSent = ctx.server.up;
  const epoch = ctx.server.starts.length;
  return new Promise((done) => {
    const req = request(
      {
        agent,
        host: '127.0.0.1',
        port: ctx.server.port,
        method,
        path: `/api/v1${path}`,
        timeout: timeoutMs,
        headers: {
          ...(payload
            ? { 'content-type': 'application/json', 'content-length': payload.length }
            : {}),
          ...(token ? { authorization: `Bearer ${token}` } : {}),
        },
      },
      (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => {
          ctx.tally.requests++;
          ctx.tally.byStatus.set(res.statusCode, (ctx.tally.byStatus.get(res.statusCode) ?? 0) + 1);
          if (res.statusCode >= 500)
            ctx.tally.serverErrors.push({
              what: `${method} ${path.split('?')[0]}`,
              status: res.statusCode,
              sinceStart: Date.now() - ctx.server.starts.at(-1),
            });
          const text = Buffer.concat(chunks).toString();
          let json = null;
          try {
            json = JSON.parse(text);
          } catch {
            // pictures and files
          }
          done({ status: res.statusCode, json });
        });
        res.on('error', () => done(unanswered()));
      },
    );
    const unanswered = () => {
      ctx.tally.requests++;
      ctx.tally.unanswered++;
      // Cut by a kill (the server was up when it was sent but is down or restarted now) is
      // what a kill does; without one, it is a fault.
      if (upWhenSent && ctx.server.up && ctx.server.starts.length === epoch)
        ctx.tally.unansweredWhileUp.push(`${method} ${path}`);
      return { status: 0, json: null };
    };
    req.on('timeout', () => req.destroy(new Error('timeout')));
    req.on('error', () => done(unanswered()));
    req.end(payload);
  });
}

const pick = (list, random) => list[Math.floor(random() * list.length)];
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

/** A connection that sends its request a few bytes at a time, or stops half-way and leaves. */
function rawConnection(ctx, abandon) {
  return new Promise((done) => {
    const socket = connect(ctx.server.port, '127.0.0.1');
    const head =
      'GET /api/v1/catalog/steel-reference HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n';
    let at = 0;
    socket.on('error', () => done());
    socket.on('close', () => done());
    socket.setTimeout(timeoutMs, () => socket.destroy());
    socket.on('connect', async () => {
      while (at < head.length && !socket.destroyed) {
        if (abandon && at > head.length / 2) return socket.destroy();
        socket.write(head.slice(at, at + 8));
        at += 8;
        await pause(150);
      }
    });
    socket.resume();
  });
}

export class Customer {
  constructor(ctx, n) {
    this.ctx = ctx;
    this.n = n;
    this.phone = `139${String(20000000 + n).padStart(8, '0')}`;
    this.seq = 0;
  }

  async signUp() {
    for (;;) {
      const r = await call(this.ctx, 'POST', '/auth/register', {
        body: { phone: this.phone, pin: '2468', displayName: `浸泡客户${this.n}` },
      });
      if (r.status === 201) this.token = r.json.token;
      else if (r.status === 409) {
        const login = await call(this.ctx, 'POST', '/auth/login', {
          body: { phone: this.phone, pin: '2468' },
        });
        if (login.status === 200) this.token = login.json.token;
      }
      if (this.token) break;
      await pause(500);
    }
    for (;;) {
      const r = await call(this.ctx, 'POST', '/conversations?response=summary', {
        body: { title: '浸泡测试' },
        token: this.token,
      });
      if (r.status === 201) {
        this.conversation = r.json.item.id;
        return;
      }
      await pause(500);
    }
  }

  /** One action picked at random after a moment's thought; resolves when it is done. */
  async act(random) {
    const { ctx } = this;
    await pause(random() * 400);
    const action = random();
    const pattern = pick(ctx.patterns, random);
    if (action < 0.3) {
      await call(
        ctx,
        'GET',
        `/catalog/library?search=${encodeURIComponent(pick(ctx.searches, random))}`,
      );
    } else if (action < 0.4) {
      await call(ctx, 'GET', `/catalog/library/${pattern}`, { token: this.token });
    } else if (action < 0.5) {
      const items = [
        { productId: pattern, sampleSize: 'A4', quantity: 1 + Math.floor(random() * 5) },
      ];
      const r = await call(ctx, 'POST', '/sample-carts?response=summary', {
        body: { productIds: items.map((i) => i.productId), items },
        token: this.token,
      });
      ctx.ledger.cartWritten(this.phone, items, r.status === 200);
    } else if (action < 0.58) {
      const r = await call(ctx, 'POST', '/orders?response=summary', {
        body: {
          items: [{ productId: pattern, sampleSize: 'A4', quantity: 1 }],
          contact: { name: '浸泡', phone: '138-0000-0000', address: '上海', note: '' },
        },
        token: this.token,
      });
      if (r.status === 201) ctx.ledger.orderPlaced(this.phone, r.json.item.id);
      else if (r.status === 0 || r.status >= 500) ctx.ledger.orderUnanswered(this.phone);
    } else if (action < 0.7) {
      await this.say(random() < 0.15);
    } else if (action < 0.76) {
      await call(ctx, 'POST', '/recognition/search', {
        body: {
          mime: 'image/jpeg',
          dataBase64: ctx.photo,
          mode: random() < 0.5 ? 'whole' : 'auto',
        },
      });
    } else if (action < 0.82) {
      // A guess at someone else's PIN: refused, and locked after a few.
      await call(ctx, 'POST', '/auth/login', {
        body: { phone: pick(ctx.victims, random), pin: String(1000 + Math.floor(random() * 9000)) },
      });
    } else if (action < 0.86) {
      await rawConnection(ctx, random() < 0.5);
    } else {
      const path = pick(
        ['/me/overview', '/orders?limit=20', '/me/notifications?limit=20', '/sample-carts/current'],
        random,
      );
      await call(ctx, 'GET', path, { token: this.token });
    }
  }

  /** A message (or an attachment) sent again with its client id until it is acknowledged. */
  async say(attachment) {
    const { ctx } = this;
    const clientMessageId = `soak-${this.n}-${++this.seq}`;
    const path = `/conversations/${this.conversation}/${attachment ? 'attachments' : 'messages'}?response=summary`;
    const body = attachment
      ? { name: 'sample.jpg', mime: 'image/jpeg', dataBase64: ctx.photo, text: '', clientMessageId }
      : { text: `第 ${this.seq} 条`, clientMessageId };
    for (let attempt = 0; attempt < 4; attempt++) {
      const r = await call(ctx, 'POST', path, { body, token: this.token });
      const acked = r.status === 200 || r.status === 201;
      ctx.ledger.messageSent(this.conversation, clientMessageId, acked);
      if (acked || (r.status !== 0 && r.status < 500)) return;
      await pause(1000 + attempt * 1000);
    }
  }
}

export function closeConnections() {
  agent.destroy();
}
