import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

export interface ModalDialogProps {
  // The id of the dialog's heading, which names it.
  labelledBy: string;
  // The user asks to close; the owner decides whether the dialog goes away.
  onClose: () => void;
  wide?: boolean;
  media?: boolean;
  children?: ComponentChildren;
}

const focusableSelector =
  'a[href], area[href], button:not([disabled]), input:not([type="hidden"]):not([disabled]), ' +
  'select:not([disabled]), textarea:not([disabled]), iframe, [tabindex]:not([tabindex="-1"])';

function focusableElements(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(focusableSelector)].filter(
    (element) =>
      element.checkVisibility() &&
      element.closest('[inert]') === null &&
      !element.matches(':disabled'),
  );
}

// The shared modal frame: it keeps the focus inside, stops the page behind from scrolling and
// hands the focus back to where it was when the owner stops showing it.
export function ModalDialog({
  labelledBy,
  onClose,
  wide = false,
  media = false,
  children,
}: ModalDialogProps) {
  const maskRef = useRef<HTMLDivElement>(null);
  const cardRef = useRef<HTMLDivElement>(null);
  const closeRequestRef = useRef(onClose);
  useLayoutEffect(() => {
    closeRequestRef.current = onClose;
  });

  useLayoutEffect(() => {
    const maskElement = maskRef.current;
    const cardElement = cardRef.current;
    if (!maskElement || !cardElement) return;
    const previousFocus = document.activeElement;
    // A view may name its own first stop with `data-autofocus`; else the first control.
    const chosen = focusableElements(cardElement).find((element) =>
      element.hasAttribute('data-autofocus'),
    );
    (chosen ?? focusableElements(cardElement)[0] ?? cardElement).focus({ preventScroll: true });

    const lockedAncestors: { element: HTMLElement; overflow: string }[] = [];
    for (let element = maskElement.parentElement; element; element = element.parentElement) {
      lockedAncestors.push({ element, overflow: element.style.overflow });
      element.style.setProperty('overflow', 'hidden');
    }

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        closeRequestRef.current();
        return;
      }
      if (event.key !== 'Tab') return;
      const focusable = focusableElements(cardElement);
      const first = focusable[0];
      const last = focusable[focusable.length - 1];
      const active = document.activeElement;
      let target: HTMLElement | undefined;
      if (!first || !last) target = cardElement;
      else if (!focusable.includes(active as HTMLElement)) target = event.shiftKey ? last : first;
      else if (event.shiftKey && active === first) target = last;
      else if (!event.shiftKey && active === last) target = first;
      if (!target) return;
      event.preventDefault();
      target.focus();
    };
    // Capture phase: the dialog sees keys before any handler of the page behind it.
    document.addEventListener('keydown', onKeyDown, true);

    return () => {
      document.removeEventListener('keydown', onKeyDown, true);
      for (const { element, overflow } of lockedAncestors) {
        element.style.setProperty('overflow', overflow);
      }
      if (previousFocus instanceof HTMLElement) previousFocus.focus({ preventScroll: true });
    };
  }, []);

  const cardClass = ['zoom-card', wide && 'wide', media && 'media'].filter(Boolean).join(' ');
  return (
    <div
      ref={maskRef}
      class="zoom-mask"
      onClick={(event) => {
        if (event.target === event.currentTarget) closeRequestRef.current();
      }}
    >
      <div
        ref={cardRef}
        class={cardClass}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        tabIndex={-1}
      >
        {children}
      </div>
    </div>
  );
}
