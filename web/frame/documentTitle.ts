import type { AppRole } from '../core';
import type { Language } from '../i18n';
import type { SectionKey } from './sections';

export const appTitles: Record<AppRole, string> = {
  public: 'TALVERO 岚朔',
  staff: 'TALVERO 员工工作台',
  dev: 'TALVERO 产品开发台',
};

// The title once the section or the unread count has changed for the first time, worded in
// the language here: the title lives outside the part of the page the translator watches.
export function frameTitle(section: SectionKey, unread: number, language: Language): string {
  const en = language === 'en';
  if (unread > 0 && section !== 'service') {
    return en
      ? `TALVERO · ${unread} new messages from service`
      : `TALVERO 客户端 · 客服有 ${unread} 条新消息`;
  }
  return en ? 'TALVERO · Customer' : 'TALVERO 岚朔 · 客户端';
}
