import { describe, expect, it } from 'vitest';
import { readCatalogItems } from '../catalogItem';
import { matchSurface } from './SelectionListView';

const surfaces = readCatalogItems([
  { id: 'm-1', name: { zh: '烟熏木纹' }, slug: 'smoked-wood' },
  { id: 'm-2', name: { zh: '无路径标识' } },
]);

describe('matching saved and viewed entries to patterns', () => {
  it.each([
    ['by id', { surfaceId: 'm-1' }, 'm-1'],
    ['by slug when the id is gone', { surfaceId: 'old-id', slug: 'smoked-wood' }, 'm-1'],
    ['never by a missing slug', { surfaceId: 'old-id' }, undefined],
    ['not by an unknown slug', { surfaceId: 'old-id', slug: 'gone' }, undefined],
  ])('%s', (_, entry, id) => {
    expect(matchSurface(entry, surfaces)?.id).toBe(id);
  });
});
