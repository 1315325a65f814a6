import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const storageKey = 'talvero.lang';

// Language state and translator memory are per module instance: every case starts afresh.
async function boot(stored?: string) {
  if (stored !== undefined) localStorage.setItem(storageKey, stored);
  vi.resetModules();
  const translator = await import('./translator');
  const language = await import('./language');
  const { setLanguage } = await import('./setLanguage');
  translator.startTranslator();
  return { language, setLanguage };
}

// Every pass reads the document title once, so title reads count passes.
function countPasses() {
  return vi.spyOn(document, 'title', 'get');
}

async function settle() {
  for (let i = 0; i < 5; i++) await Promise.resolve();
}

function page() {
  document.title = 'TALVERO 工作台';
  document.body.innerHTML = `
    <main>
      <p id="plain"> 饰面面材 </p>
      <input id="field" placeholder="服务暂时不可用，请稍后重试。" title="资料读取失败，请重试。" aria-label="跳到主要内容">
      <p id="count">第 3 页 · 本页 50 条 · 匹配 120 条</p>
      <section data-no-i18n title="饰面面材"><p id="kept">饰面面材</p><em>木纹</em></section>
      <p id="unknown">订单已提交，请稍候。</p>
    </main>`;
}

const byId = (id: string) => document.getElementById(id)!;

beforeEach(() => {
  // Translators of earlier cases keep observing their own (now detached) body.
  document.documentElement.replaceChild(document.createElement('body'), document.body);
  document.documentElement.lang = 'zh-CN';
  page();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('startTranslator', () => {
  it('starts in Chinese with nothing stored and translates nothing', async () => {
    const { language } = await boot();
    expect(language.currentLanguage).toBe('zh');
    expect(document.documentElement.lang).toBe('zh-CN');
    expect(byId('plain').textContent).toBe(' 饰面面材 ');
  });

  it.each(['zh', 'EN', 'english', ''])('treats a stored %j as Chinese', async (stored) => {
    const { language } = await boot(stored);
    expect(language.currentLanguage).toBe('zh');
  });

  it('starts in English with "en" stored and passes over the page at once', async () => {
    const { language } = await boot('en');
    expect(language.currentLanguage).toBe('en');
    expect(document.documentElement.lang).toBe('en');
    expect(byId('plain').textContent).toBe(' Surface material ');
    expect(document.title).toBe('TALVERO Workspace');
  });

  it('falls back to Chinese when storage cannot be read', async () => {
    localStorage.setItem(storageKey, 'en');
    const read = vi.spyOn(localStorage, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    const { language } = await boot();
    read.mockRestore();
    expect(language.currentLanguage).toBe('zh');
  });
});

describe('switching language', () => {
  it('translates texts, attributes and the title, leaving opted-out content alone', async () => {
    document.title = '跳到主要内容';
    const { setLanguage } = await boot();
    setLanguage('en');
    expect(byId('plain').textContent).toBe(' Surface material ');
    expect(byId('count').textContent).toBe('Page 3 · 50 on this page · 120 matches');
    expect(byId('unknown').textContent).toBe('订单已提交, 请稍候.');
    const field = byId('field');
    expect(field.getAttribute('placeholder')).toBe(
      'The service is temporarily unavailable. Please retry later.',
    );
    expect(field.getAttribute('title')).toBe('Could not load this information. Please retry.');
    expect(field.getAttribute('aria-label')).toBe('Skip to main content');
    expect(document.title).toBe('Skip to main content');
    const optedOut = document.querySelector('[data-no-i18n]')!;
    expect(optedOut.getAttribute('title')).toBe('饰面面材');
    expect(optedOut.textContent).toBe('饰面面材木纹');
  });

  it('switches once for "en" twice, and "中" restores every source', async () => {
    const before = document.body.innerHTML;
    const { language, setLanguage } = await boot();
    const listener = vi.fn();
    language.onLanguageChange(listener);
    setLanguage('en');
    setLanguage('en');
    expect(listener).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(storageKey)).toBe('en');
    setLanguage('zh');
    expect(document.body.innerHTML).toBe(before);
    expect(document.title).toBe('TALVERO 工作台');
    expect(document.documentElement.lang).toBe('zh-CN');
    expect(localStorage.getItem(storageKey)).toBe('zh');
    expect(listener).toHaveBeenLastCalledWith('zh');
  });

  it('still switches for this run when storage refuses the write', async () => {
    const { language, setLanguage } = await boot();
    const write = vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    setLanguage('en');
    write.mockRestore();
    expect(language.currentLanguage).toBe('en');
    expect(byId('plain').textContent).toBe(' Surface material ');
  });
});

describe('passes in English', () => {
  it('takes a text a view renders into a translated node as its new source', async () => {
    const { setLanguage } = await boot('en');
    const node = byId('plain').firstChild as Text;
    node.data = '资料读取失败，请重试。';
    await settle();
    expect(node.data).toBe('Could not load this information. Please retry.');
    setLanguage('zh');
    expect(node.data).toBe('资料读取失败，请重试。');
  });

  it('translates a placeholder changed without a text change only at the next pass', async () => {
    await boot('en');
    const field = byId('field');
    field.setAttribute('placeholder', '跳到主要内容');
    await settle();
    expect(field.getAttribute('placeholder')).toBe('跳到主要内容');
    byId('plain').append('饰面面材');
    await settle();
    expect(field.getAttribute('placeholder')).toBe('Skip to main content');
  });

  it('coalesces the changes of one moment, and the cycle of its own writes ends', async () => {
    await boot('en');
    const passes = countPasses();
    const main = document.querySelector('main')!;
    for (let i = 0; i < 3; i++)
      main.append(Object.assign(document.createElement('p'), { textContent: '饰面面材' }));
    byId('unknown').textContent = '请重试。';
    await settle();
    // One pass for the changes, one more for its own writes, which writes nothing.
    expect(passes).toHaveBeenCalledTimes(2);
    expect(main.lastElementChild?.textContent).toBe('Surface material');
    await settle();
    expect(passes).toHaveBeenCalledTimes(2);
  });

  it('runs no pass at all in Chinese', async () => {
    await boot();
    const passes = countPasses();
    document.querySelector('main')!.append('饰面面材');
    byId('plain').textContent = '资料读取失败，请重试。';
    await settle();
    expect(passes).not.toHaveBeenCalled();
  });
});
