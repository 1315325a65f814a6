// Runs inside Chromium (handed to page.evaluate): builds a page and times a plain tree walk
// (the floor) against the translator's document passes over the same nodes.
export function measureInPage({ textNodes, attributed, rounds }) {
  const { startTranslator, setLanguage, runDocumentPass } = window.TalveroTranslator;

  // A catalogue-like page: repeated labels and vocabulary, pattern texts, and per-item texts
  // that no dictionary holds (codes, notes), so many nodes are distinct.
  const names = [
    '烟熏木纹',
    '灰褐木纹',
    '直纹白橡',
    '米白洞石',
    '香槟金拉丝',
    '浅灰水泥',
    '雾霾蓝',
  ];
  const series = ['对纹地板系列', '对纹家居系列', '岩境石纹系列', '金属拉丝系列', '城市肌理系列'];
  const notices = [
    '资料读取失败，请重试。',
    '服务暂时不可用，请稍后重试。',
    '哑光',
    'Steel plate · 待确认',
    '防滑（地板）',
  ];
  // Every round shows new per-item texts, so no round profits from texts an earlier one saw.
  let round = 0;
  const lines = [
    (i) => names[i % names.length],
    (i) => ` ${series[i % series.length]} `,
    (i) => `编号 TV-${round}-${1000 + i} · 钢板：0.${i % 9} mm`,
    (i) =>
      i % 4 === 0 ? `第 ${i} 页 · 本页 50 条 · 匹配 ${i * 3} 条` : notices[i % notices.length],
    (i) => `样品 ${round}-${i} 的备注：规格待确认，请联系客服（工作日）。`,
  ];
  const attributes = [
    () => '跳到主要内容',
    (i) => `查看 图纸-${round}-${i}.pdf（${(i % 40) + 1} KB）`,
    (i) => (i % 2 ? '搜索花色' : 'Search surfaces'),
  ];

  function buildPage() {
    const main = document.createElement('main');
    let made = 0;
    for (let card = 0; made < textNodes; card++) {
      const section = document.createElement('section');
      const heading = document.createElement('h3');
      heading.textContent = lines[0](card);
      section.append(heading);
      made++;
      const list = document.createElement('ul');
      for (let line = 1; line < lines.length && made < textNodes; line++, made++) {
        const entry = document.createElement('li');
        entry.textContent = lines[line](card);
        list.append(entry);
      }
      section.append(list);
      main.append(section);
    }
    const fields = document.createElement('form');
    for (let i = 0; i < attributed; i++) {
      const input = document.createElement('input');
      input.setAttribute('placeholder', attributes[i % 3](i));
      input.setAttribute('title', attributes[(i + 1) % 3](i));
      input.setAttribute('aria-label', attributes[(i + 2) % 3](i));
      fields.append(input);
    }
    document.body.replaceChildren(main, fields);
  }

  const attributeNames = ['placeholder', 'title', 'aria-label'];
  function floorWalk(element) {
    let seen = 0;
    for (const name of attributeNames) seen += (element.getAttribute(name) ?? '').length;
    for (let child = element.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === Node.TEXT_NODE) seen += child.data.length;
      else if (child.nodeType === Node.ELEMENT_NODE) seen += floorWalk(child);
    }
    return seen;
  }

  const timed = (work) => {
    const start = performance.now();
    work();
    return performance.now() - start;
  };
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const samples = { floor: [], fresh: [], switchEn: [], steady: [], switchZh: [] };
  let checksum = 0;
  let sample = '';
  let restored = true;

  startTranslator();
  // Round 0 warms the code up and is not counted.
  for (; round <= rounds; round++) {
    buildPage();
    const chineseHtml = document.body.innerHTML;
    const floor = [];
    for (let i = 0; i < 5; i++) floor.push(timed(() => (checksum += floorWalk(document.body))));
    const fresh = timed(() => setLanguage('en'));
    sample = document.querySelector('h3').textContent;
    const switchZh = timed(() => setLanguage('zh'));
    restored &&= document.body.innerHTML === chineseHtml;
    const switchEn = timed(() => setLanguage('en'));
    const steady = timed(() => runDocumentPass());
    setLanguage('zh');
    if (round === 0) continue;
    samples.floor.push(median(floor));
    samples.fresh.push(fresh);
    samples.switchZh.push(switchZh);
    samples.switchEn.push(switchEn);
    samples.steady.push(steady);
  }
  return {
    checksum,
    sample,
    restored,
    floor: median(samples.floor),
    fresh: median(samples.fresh),
    switchEn: median(samples.switchEn),
    steady: median(samples.steady),
    switchZh: median(samples.switchZh),
  };
}

// In Chinese the observer must start no pass at all: every pass reads the document title once.
export async function chineseChangesInPage({ changes }) {
  const titleGetter = Object.getOwnPropertyDescriptor(Document.prototype, 'title');
  let passes = 0;
  Object.defineProperty(document, 'title', {
    configurable: true,
    get() {
      passes++;
      return titleGetter.get.call(document);
    },
    set(value) {
      titleGetter.set.call(document, value);
    },
  });
  const main = document.querySelector('main');
  for (let i = 0; i < changes; i++) {
    const note = document.createElement('p');
    note.textContent = '饰面面材';
    main.append(note);
  }
  for (const heading of main.querySelectorAll('h3')) heading.textContent = '资料读取失败，请重试。';
  await new Promise((resolve) => setTimeout(resolve, 50));
  const untouched = [...main.querySelectorAll('p')].every((p) => p.textContent === '饰面面材');
  delete document.title;
  return { passes, untouched };
}
