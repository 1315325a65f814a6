// The eight production stages, in order. The server names an order's stage by its Chinese
// label, which the translator shows in English.
export const productionStages = [
  { label: '待排产', tone: 'waiting' },
  { label: '已排产', tone: 'progress' },
  { label: '待生产', tone: 'waiting' },
  { label: '生产中', tone: 'progress' },
  { label: '质检', tone: 'progress' },
  { label: '待发货', tone: 'progress' },
  { label: '已发货', tone: 'done' },
  { label: '已签收', tone: 'done' },
] as const;

export type StageState = 'done' | 'current' | 'after';

// Where each stage stands for an order at the given stage; an unknown stage marks none done
// or current.
export function stageTrack(stageLabel: string): StageState[] {
  const at = productionStages.findIndex((stage) => stage.label === stageLabel);
  return productionStages.map((_, index) =>
    at < 0 || index > at ? 'after' : index < at ? 'done' : 'current',
  );
}

export interface Logistics {
  carrier: string;
  trackingNo: string;
}
