import { describe, expect, it } from 'vitest';
import { avatarLetter, readOverview } from './overview';
import { shownTitle } from './notificationList';

const good = {
  summary: true,
  clientId: 'c-1',
  orderCount: 2,
  sampleRequestCount: 0,
  quoteCount: 6,
  favoriteCount: 3,
  viewCount: 9,
  sampleCartSummary: null,
  latestOrder: {
    id: 'order-1',
    company: '岚朔',
    status: 'open',
    stageLabel: '质检',
    createdAt: '2026-12-01',
  },
  extra: 'dropped',
};

describe('account overview', () => {
  it('keeps exactly the checked fields of a complete summary', () => {
    const read = readOverview(good);
    expect(read).toEqual({ ...good, extra: undefined, latestOrder: good.latestOrder });
    expect(read).not.toHaveProperty('extra');
  });

  it.each([
    ['no sampleCartSummary at all', { sampleCartSummary: undefined }],
    ['an orderCount of -1', { orderCount: -1 }],
    ['an orderCount of 2.5', { orderCount: 2.5 }],
    ['a numeric string count', { viewCount: '9' }],
    [
      'a latest order without createdAt',
      { latestOrder: { ...good.latestOrder, createdAt: undefined } },
    ],
    ['summary not exactly true', { summary: 'true' }],
    ['an empty clientId', { clientId: '' }],
    ['a cart summary without status', { sampleCartSummary: { itemCount: 1, updatedAt: 'x' } }],
  ])('refuses %s', (_, change) => {
    const answer: Record<string, unknown> = { ...good, ...change };
    for (const [key, value] of Object.entries(change)) if (value === undefined) delete answer[key];
    expect(readOverview(answer)).toBeUndefined();
  });

  it('accepts a cart summary and no latest order', () => {
    const read = readOverview({
      ...good,
      sampleCartSummary: { itemCount: 2, status: 'open', updatedAt: 'x' },
      latestOrder: null,
    });
    expect(read?.sampleCartSummary).toEqual({ itemCount: 2, status: 'open', updatedAt: 'x' });
    expect(read?.latestOrder).toBeNull();
  });

  it.each([
    ['林工', undefined, '林'],
    ['', '岚朔家居', '岚'],
    ['', undefined, '客'],
    ['😀 Lin', undefined, '😀'],
  ])('the avatar of %j (company %j) is %s', (name, company, letter) => {
    expect(avatarLetter(name, company)).toBe(letter);
  });

  it('leaves order ids out of notice titles', () => {
    expect(shownTitle('订单 order-7f3a-01 已发货')).toBe('订单 已发货');
    expect(shownTitle(' order-1  质检通过 ')).toBe('质检通过');
  });
});
