export const quoteStatuses = [
  { code: 'draft', zh: '待处理', en: 'Pending' },
  { code: 'in_review', zh: '处理中', en: 'In review' },
  { code: 'quoted', zh: '报价已发出', en: 'Quote sent' },
  { code: 'accepted', zh: '已确认', en: 'Accepted' },
  { code: 'rejected', zh: '已拒绝', en: 'Rejected' },
  { code: 'cancelled', zh: '已取消', en: 'Cancelled' },
] as const;

export type QuoteStatus = (typeof quoteStatuses)[number]['code'];
export type QuoteDecision = 'accepted' | 'rejected';

// A status's label in the language, or the raw code for a status outside the table.
export function statusLabel(status: string, zh: boolean): string {
  const known = quoteStatuses.find((entry) => entry.code === status);
  return known ? (zh ? known.zh : known.en) : status;
}

export interface QuoteVersion {
  status: string;
  at: string;
  note: string;
}

export interface QuoteRecord {
  id: string;
  clientId: string;
  company: string;
  email: string;
  message: string;
  status: QuoteStatus;
  productIds: string[];
  versions: QuoteVersion[];
}

// The list entries as sent: only these fields are read, nothing is checked.
export interface QuoteEntry {
  id?: unknown;
  clientId?: unknown;
  company?: unknown;
  email?: unknown;
  status?: unknown;
}

const isText = (value: unknown): value is string => typeof value === 'string';

function readVersion(value: unknown): QuoteVersion | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const { status, at, note } = value as Record<string, unknown>;
  return isText(status) && isText(at) && isText(note) ? { status, at, note } : undefined;
}

// A quote as the detail and decision answers send it, accepted only when every rule holds.
export function readQuoteRecord(value: unknown): QuoteRecord | undefined {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return undefined;
  const raw = value as Record<string, unknown>;
  const { id, clientId, company, email, message, status, productIds, versions } = raw;
  if (![id, clientId, company, email, message].every(isText)) return undefined;
  if (!quoteStatuses.some((entry) => entry.code === status)) return undefined;
  if (!Array.isArray(productIds) || !productIds.every(isText)) return undefined;
  if (!Array.isArray(versions)) return undefined;
  const read = versions.map(readVersion);
  if (read.some((version) => version === undefined)) return undefined;
  return {
    id: id as string,
    clientId: clientId as string,
    company: company as string,
    email: email as string,
    message: message as string,
    status: status as QuoteStatus,
    productIds,
    versions: read as QuoteVersion[],
  };
}

// History notes of the local test setup that the customer is not shown.
export const hiddenNotes = new Set(['本地测试询价草稿', '员工本地处理', '客户本地确认']);
