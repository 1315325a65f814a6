import { useLanguage } from '../i18n';
import type { GuestKind } from './sections';

interface GuestTexts {
  heading: [string, string];
  text: [string, string];
  signIn: [string, string];
  points: [string, string][];
}

const texts: Record<GuestKind, GuestTexts> = {
  cart: {
    heading: ['为项目挑选合适的花色', 'Choose materials for your project'],
    text: [
      '先浏览花色与材质细节。登录后可保存选样、提交申请，并查看处理进度。',
      'Browse materials and inspect the details first. Sign in when you are ready to save samples, submit a request and follow its progress.',
    ],
    signIn: ['登录，查看我的购物车', 'Sign in to view my cart'],
    points: [
      ['按系列与编码找花色', 'Browse by series or code'],
      ['收藏与选样集中保存', 'Keep saved materials and samples together'],
      ['申请与订单进度随时可查', 'Track your requests and orders'],
    ],
  },
  service: {
    heading: ['选材问题，交给专属客服', 'Talk through your material choices'],
    text: [
      '有关钢板、样品规格和项目需求，可在登录后发起咨询。浏览和高清预览始终向你开放。',
      'Sign in to ask about steel options, sample sizes or your project. Browsing and high-resolution previews remain available without an account.',
    ],
    signIn: ['登录，联系专属客服', 'Sign in to contact an advisor'],
    points: [
      ['咨询花色与钢板选项', 'Discuss materials and steel options'],
      ['沟通样品与项目需求', 'Ask about samples and project needs'],
      ['保留咨询记录与处理进度', 'Keep your conversations and updates'],
    ],
  },
  me: {
    heading: ['你的选材与服务，集中在这里', 'Your materials and service in one place'],
    text: [
      '登录后查看收藏、选材单、订单和通知。现在也可以继续浏览，找到喜欢的材质再登录。',
      'Sign in to view saved materials, selections, orders and notifications. You can keep browsing and sign in when you find a material you like.',
    ],
    signIn: ['登录 / 注册', 'Sign in / Register'],
    points: [
      ['收藏喜欢的花色', 'Save your favourite materials'],
      ['查看订单与服务通知', 'Follow orders and service updates'],
      ['管理已保存的选材', 'Manage your saved selections'],
    ],
  },
};

export interface GuestSectionPanelProps {
  kind: GuestKind;
  onBrowse: () => void;
  onLogin: () => void;
}

// The sign-in offer a guest sees in place of the cart, the service chat and the account.
export function GuestSectionPanel({ kind, onBrowse, onLogin }: GuestSectionPanelProps) {
  const at = useLanguage() === 'zh' ? 0 : 1;
  const { heading, text, signIn, points } = texts[kind];
  const headingId = `guest-${kind}-title`;
  return (
    <section class="guest-panel" aria-labelledby={headingId}>
      <span class="brand-mark" aria-hidden="true">
        T
      </span>
      <p class="eyebrow">TALVERO · {at === 0 ? '选材与服务' : 'Materials and service'}</p>
      <h1 id={headingId}>{heading[at]}</h1>
      <p class="lead">{text[at]}</p>
      <ul class="guest-points">
        {points.map((point) => (
          <li key={point[0]}>{point[at]}</li>
        ))}
      </ul>
      <div class="actions">
        <button type="button" class="primary-button" onClick={onLogin}>
          {signIn[at]}
        </button>
        <button type="button" class="ghost-button" onClick={onBrowse}>
          {at === 0 ? '继续浏览花色 →' : 'Keep browsing →'}
        </button>
      </div>
    </section>
  );
}
