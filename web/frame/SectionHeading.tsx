import { useLanguage } from '../i18n';
import { accountPanes, sections, type AccountPane, type SectionKey } from './sections';

// The heading of a section whose view is still to come.
export function SectionHeading({ section, pane }: { section: SectionKey; pane: AccountPane }) {
  const zh = useLanguage() === 'zh';
  const title =
    section === 'me'
      ? accountPanes.find((p) => p.pane === pane)!
      : sections.find((s) => s.key === section)!;
  return (
    <header class="section-heading">
      <h1>{zh ? title.zh : title.en}</h1>
    </header>
  );
}
