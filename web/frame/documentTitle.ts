import type { AppRole } from '../core';
import type { SectionKey } from './sections';

export const appTitles: Record<AppRole, string> = {
  public: 'TALVERO 岚朔',
  staff: 'TALVERO 员工工作台',
  dev: 'TALVERO 产品开发台',
};

// The title once the section or the unread count has changed for the first time.
export function frameTitle(section: SectionKey, unread: number): string {
  return unread > 0 && section !== 'service'
    ? `TALVERO 客户端 · 客服有 ${unread} 条新消息`
    : 'TALVERO 岚朔 · 客户端';
}
