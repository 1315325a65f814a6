// The conversation records as the server sends them, read defensively.

export interface FileSummary {
  id: string;
  name: string;
  mime: string;
  bytes: number;
}

export interface ChatMessage {
  id: string;
  authorType: string;
  authorName: string;
  text: string;
  createdAt: string;
  attachments: FileSummary[];
}

export interface Conversation {
  id: string;
  unreadForCustomer: boolean;
  messages: ChatMessage[];
  [member: string]: unknown;
}

export interface MessagePage {
  limit: number;
  total: number;
  beforeCursor: string | null;
  afterCursor: string | null;
  hasMoreAfter: boolean;
}

export const messagePageSize = 50;

type Raw = Record<string, unknown>;

function record(value: unknown): Raw | undefined {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    ? (value as Raw)
    : undefined;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');
const cursor = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);

function readFileSummary(value: unknown): FileSummary | undefined {
  const raw = record(value);
  if (!raw || typeof raw.id !== 'string' || raw.id === '') return undefined;
  return {
    id: raw.id,
    name: text(raw.name),
    mime: text(raw.mime),
    bytes: typeof raw.bytes === 'number' && Number.isFinite(raw.bytes) ? raw.bytes : 0,
  };
}

function readMessage(value: unknown): ChatMessage | undefined {
  const raw = record(value);
  if (!raw || typeof raw.id !== 'string' || raw.id === '') return undefined;
  return {
    id: raw.id,
    authorType: text(raw.authorType),
    authorName: text(raw.authorName),
    text: text(raw.text),
    createdAt: text(raw.createdAt),
    attachments: Array.isArray(raw.attachments)
      ? raw.attachments.map(readFileSummary).filter((file) => file !== undefined)
      : [],
  };
}

export interface MessageRead {
  conversation: Conversation;
  page: MessagePage;
}

// A message read, or none when the answer has no usable page or conversation.
export function readMessageAnswer(answer: unknown): MessageRead | undefined {
  const raw = record(answer);
  const item = record(raw?.item);
  const page = record(raw?.page);
  if (!item || !page || typeof item.id !== 'string') return undefined;
  const total = typeof page.total === 'number' ? page.total : -1;
  if (total < 0) return undefined;
  const messages = Array.isArray(item.messages)
    ? item.messages
        .slice(0, messagePageSize)
        .map(readMessage)
        .filter((m) => m !== undefined)
    : [];
  return {
    conversation: {
      ...item,
      id: item.id,
      unreadForCustomer: Boolean(item.unreadForCustomer),
      messages,
    },
    page: {
      limit: typeof page.limit === 'number' ? page.limit : messagePageSize,
      total,
      beforeCursor: cursor(page.beforeCursor),
      afterCursor: cursor(page.afterCursor),
      hasMoreAfter: page.hasMoreAfter === true,
    },
  };
}

// Merges a page into the messages held, by the server's message id: a message held is replaced
// in its place, new ones go in front for an older page and behind otherwise. A page that
// repeats an id places that message once, at its first position, in its last version.
export function mergeMessages(
  held: readonly ChatMessage[],
  page: readonly ChatMessage[],
  older: boolean,
): ChatMessage[] {
  const latest = new Map(page.map((message) => [message.id, message]));
  const heldIds = new Set(held.map((message) => message.id));
  const kept = held.map((message) => latest.get(message.id) ?? message);
  const added: ChatMessage[] = [];
  for (const message of page) {
    if (heldIds.has(message.id)) continue;
    heldIds.add(message.id);
    added.push(latest.get(message.id) ?? message);
  }
  return older ? [...added, ...kept] : [...kept, ...added];
}
