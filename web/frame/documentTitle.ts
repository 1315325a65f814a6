import type { AppRole } from '../core';
import type { Language } from '../i18n';
import type { SectionKey } from './sections';

export const appTitles: Record<AppRole, string> = {
  public: 'TALVERO 岚朔',
  staff: 'TALVERO 员工工作台',
  dev: 'TALVERO 产品开发台',
};

// The title once the section or the unread count has changed for the first time. The unread
// form carries a count, so it is worded here rather than left to the translator's table.
export function frameTitle(section: SectionKey, unread: number, language: Language): string {
  if (unread > 0 && section !== 'service') {
    return language === 'en'
      ? `TALVERO · ${unread} new messages from service`
      : `TALVERO 客户端 · 客服有 ${unread} 条新消息`;
  }
  return 'TALVERO 岚朔 · 客户端';
}
