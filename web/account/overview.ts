// The account summary of `GET /me/overview?summary=true`, read strictly: an answer that breaks
// any rule counts as missing, and nothing of it is shown.

export interface LatestOrder {
  id: string;
  company: string;
  status: string;
  stageLabel: string;
  createdAt: string;
}

export interface AccountOverview {
  summary: true;
  clientId: string;
  orderCount: number;
  sampleRequestCount: number;
  quoteCount: number;
  favoriteCount: number;
  viewCount: number;
  sampleCartSummary: { itemCount: number; status: string; updatedAt: string } | null;
  latestOrder: LatestOrder | null;
}

type Raw = Record<string, unknown>;

const isObject = (value: unknown): value is Raw =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isCount = (value: unknown): value is number =>
  typeof value === 'number' && Number.isSafeInteger(value) && value >= 0;
const isText = (value: unknown): value is string => typeof value === 'string';

const counts = ['orderCount', 'sampleRequestCount', 'quoteCount', 'favoriteCount', 'viewCount'];

export function readOverview(value: unknown): AccountOverview | undefined {
  if (!isObject(value) || value.summary !== true) return undefined;
  if (!isText(value.clientId) || value.clientId === '') return undefined;
  if (!counts.every((field) => isCount(value[field]))) return undefined;
  if (!('sampleCartSummary' in value) || !('latestOrder' in value)) return undefined;
  const cart = value.sampleCartSummary;
  if (
    cart !== null &&
    !(isObject(cart) && isCount(cart.itemCount) && isText(cart.status) && isText(cart.updatedAt))
  ) {
    return undefined;
  }
  const order = value.latestOrder;
  const orderFields = ['id', 'company', 'status', 'stageLabel', 'createdAt'];
  if (order !== null && !(isObject(order) && orderFields.every((field) => isText(order[field])))) {
    return undefined;
  }
  return {
    summary: true,
    clientId: value.clientId,
    orderCount: value.orderCount as number,
    sampleRequestCount: value.sampleRequestCount as number,
    quoteCount: value.quoteCount as number,
    favoriteCount: value.favoriteCount as number,
    viewCount: value.viewCount as number,
    // Only the checked fields are kept.
    sampleCartSummary:
      cart === null
        ? null
        : {
            itemCount: cart.itemCount as number,
            status: cart.status as string,
            updatedAt: cart.updatedAt as string,
          },
    latestOrder:
      order === null
        ? null
        : {
            id: order.id as string,
            company: order.company as string,
            status: order.status as string,
            stageLabel: order.stageLabel as string,
            createdAt: order.createdAt as string,
          },
  };
}

// The avatar letter: the first character of the name, else of the latest order's company.
export function avatarLetter(name: string, company: string | undefined): string {
  const source = name !== '' ? name : (company ?? '');
  return source === '' ? '客' : String.fromCodePoint(source.codePointAt(0) ?? 0x5ba2);
}
