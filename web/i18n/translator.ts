import { adoptLanguage, currentLanguage, readStoredLanguage } from './language';
import { translateText } from './translateText';

// What a view last put into a node (its source) and what the translator last wrote there.
// Held weakly, so removed nodes are forgotten with their memory.
interface Written {
  source: string;
  written: string;
}

const optOut = 'data-no-i18n';
const translatedAttributes = ['placeholder', 'title', 'aria-label'] as const;

const textMemory = new WeakMap<Text, Written>();
const attributeMemory = new WeakMap<Element, Map<string, Written>>();
let titleMemory: Written | undefined;
let passRunning = false;
let passScheduled = false;
let observer: MutationObserver | undefined;

// A current value equal to the last write means the view has not touched it since.
function translateValue(current: string, memory: Written | undefined): Written {
  const source = memory && current === memory.written ? memory.source : current;
  return { source, written: translateText(source) };
}

function visitText(node: Text): void {
  const current = node.data;
  if (current.trim() === '') return;
  const next = translateValue(current, textMemory.get(node));
  textMemory.set(node, next);
  if (next.written !== current) node.data = next.written;
}

function visitAttributes(element: Element): void {
  for (const name of translatedAttributes) {
    const current = element.getAttribute(name);
    if (!current) continue;
    let memory = attributeMemory.get(element);
    const next = translateValue(current, memory?.get(name));
    if (!memory) {
      memory = new Map();
      attributeMemory.set(element, memory);
    }
    memory.set(name, next);
    if (next.written !== current) element.setAttribute(name, next.written);
  }
}

function visitElement(element: Element): void {
  if (element.hasAttribute(optOut)) return;
  visitAttributes(element);
  for (let child = element.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === Node.TEXT_NODE) visitText(child as Text);
    else if (child.nodeType === Node.ELEMENT_NODE) visitElement(child as Element);
  }
}

function visitTitle(): void {
  const current = document.title;
  const source = titleMemory && current === titleMemory.written ? titleMemory.source : current;
  titleMemory = { source, written: translateText(source) };
  if (titleMemory.written !== current) document.title = titleMemory.written;
}

// In Chinese translateText returns every source unchanged, so a pass restores them all.
export function runDocumentPass(): void {
  passRunning = true;
  try {
    if (document.body) visitElement(document.body);
    visitTitle();
  } finally {
    passRunning = false;
  }
}

// All changes of one moment cause one pass, right after the current piece of work and before
// the next rendering. The pass's own writes schedule one more, which finds nothing to write.
function schedulePass(): void {
  if (passRunning || passScheduled) return;
  passScheduled = true;
  queueMicrotask(() => {
    passScheduled = false;
    runDocumentPass();
  });
}

export function startTranslator(): void {
  adoptLanguage(readStoredLanguage());
  if (currentLanguage === 'en') runDocumentPass();
  observer?.disconnect();
  observer = new MutationObserver(() => {
    if (currentLanguage === 'en') schedulePass();
  });
  observer.observe(document.body, { childList: true, characterData: true, subtree: true });
}
