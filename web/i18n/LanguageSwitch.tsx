import type { Language } from './language';
import { setLanguage } from './setLanguage';
import { useLanguage } from './useLanguage';

// Each language is named in itself, so the way back is readable whichever is shown.
const choices: readonly { language: Language; label: string; tag: string }[] = [
  { language: 'zh', label: '中', tag: 'zh-CN' },
  { language: 'en', label: 'EN', tag: 'en' },
];

export interface LanguageSwitchProps {
  class?: string;
}

export function LanguageSwitch({ class: className = 'lang-switch' }: LanguageSwitchProps) {
  const language = useLanguage();
  return (
    <div role="group" aria-label="语言 / Language" class={className}>
      {choices.map((choice) => {
        const on = choice.language === language;
        return (
          <button
            key={choice.language}
            type="button"
            class={on ? 'lang-on' : undefined}
            lang={choice.tag}
            data-no-i18n
            aria-pressed={on}
            onClick={() => setLanguage(choice.language)}
          >
            {choice.label}
          </button>
        );
      })}
    </div>
  );
}
