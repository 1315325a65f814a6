import type { Language } from './language';
import { setLanguage } from './setLanguage';
import { useLanguage } from './useLanguage';

const choices: readonly { language: Language; label: string }[] = [
  { language: 'zh', label: '中' },
  { language: 'en', label: 'EN' },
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
