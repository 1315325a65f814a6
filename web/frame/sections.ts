import type { AccountPane } from '../account';

export type { AccountPane };

// The five customer sections, in tab order.
export type SectionKey = 'home' | 'browse' | 'cart' | 'service' | 'me';
export type GuestKind = 'cart' | 'service' | 'me';

export interface Section {
  key: SectionKey;
  zh: string;
  en: string;
}

export const sections: readonly Section[] = [
  { key: 'home', zh: '首页', en: 'Home' },
  { key: 'browse', zh: '花色', en: 'Surfaces' },
  { key: 'cart', zh: '购物车', en: 'Cart' },
  { key: 'service', zh: '客服', en: 'Advisor' },
  { key: 'me', zh: '我的', en: 'Mine' },
];

// The panes of the account view, in the account menu's order.
export const accountPanes: readonly { pane: AccountPane; zh: string; en: string }[] = [
  { pane: 'overview', zh: '个人中心', en: 'My account' },
  { pane: 'orders', zh: '我的订单', en: 'My orders' },
  { pane: 'favorites', zh: '我的收藏', en: 'Saved materials' },
  { pane: 'notifications', zh: '消息通知', en: 'Notifications' },
];

export const tabId = (key: SectionKey) => `talvero-tab-${key}`;
export const panelId = (key: SectionKey) => `talvero-panel-${key}`;
