import { describe, expect, it } from 'vitest';
import {
  clampQuantity,
  contactValid,
  emptyContact,
  sampleRequest,
  withQuantityStep,
} from './cartRules';
import { stageTrack } from './stages';

describe('cart rules', () => {
  it.each([
    [10, 1, 10],
    [1, -1, 1],
    [3, 1, 4],
    [3, -1, 2],
  ])('a quantity of %d stepped by %d is %d', (quantity, step, expected) => {
    const lines = [{ productId: 'a', sampleSize: 'A4', quantity, note: 'kept' }];
    expect(withQuantityStep(lines, 'a', step)).toEqual([{ ...lines[0], quantity: expected }]);
  });

  it('clamps odd quantities into 1..10', () => {
    expect([0, 11, 2.6].map(clampQuantity)).toEqual([1, 10, 3]);
  });

  it.each([
    ['林工', '138-0000-111', true],
    ['林工', '+86 (138) 0', false],
    ['林工', '1 2 3 4 5 6', false],
    ['林工', 'tel 1234567', true],
    ['   ', '13800001111', false],
    ['', '13800001111', false],
  ])('contact %j with phone %j is valid: %s', (name, phone, valid) => {
    expect(contactValid({ ...emptyContact, name, phone })).toBe(valid);
  });

  it('names a product missing from the catalogue by its id, in both languages', () => {
    const lines = [
      { productId: 'm-1', sampleSize: 'A4', quantity: 1 },
      { productId: 'gone-7', sampleSize: 'A4', quantity: 2 },
    ];
    const names = new Map([['m-1', '烟熏木纹']]);
    const zh = sampleRequest(lines, names, true);
    expect(zh.text).toBe('我想申请这几款样品：烟熏木纹、gone-7。请确认能否寄样、规格与报价。');
    expect(zh.card).toEqual({ type: 'surface', id: 'm-1', title: '共 2 款' });
    expect(zh.clientMessageId).toMatch(/^cart-\d+$/);
    const en = sampleRequest(lines, names, false);
    expect(en.text).toBe(
      'I would like samples of: 烟熏木纹、gone-7. Please confirm availability, specs and a quote.',
    );
    expect(en.card.title).toBe('2 surfaces');
  });
});

describe('stage track', () => {
  const stages = ['待排产', '已排产', '待生产', '生产中', '质检', '待发货', '已发货', '已签收'];
  it.each(stages.map((stage, at) => [stage, at] as const))(
    '%s: %d done, then current',
    (stage, at) => {
      const track = stageTrack(stage);
      expect(track.filter((state) => state === 'done')).toHaveLength(at);
      expect(track[at]).toBe('current');
      expect(track.slice(at + 1).every((state) => state === 'after')).toBe(true);
    },
  );

  it('marks nothing for a stage it does not know', () => {
    expect(new Set(stageTrack('暂停'))).toEqual(new Set(['after']));
  });
});
