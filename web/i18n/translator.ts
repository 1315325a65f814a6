import { dictionary } from './dictionary';
import { adoptLanguage, currentLanguage, readStoredLanguage } from './language';
import { translateWith } from './translateText';

// What a view last put into a node (its source), what the translator last wrote there, and the
// source's English once made. Held weakly, so removed nodes are forgotten with their memory.
interface Written {
  source: string;
  written: string;
  english: string | undefined;
}

const optOut = 'data-no-i18n';
const translatedAttributes = ['placeholder', 'title', 'aria-label'] as const;

const textMemory = new WeakMap<Text, Written>();
const attributeMemory = new WeakMap<Element, Partial<Record<string, Written>>>();
let titleMemory: Written | undefined;
let passRunning = false;
let passScheduled = false;
let observer: MutationObserver | undefined;

// Returns the text to show. A current value equal to the last write means the view has not
// touched it since. Translation depends only on the source, so its English is made once: in
// Chinese the source itself is shown, as translateText would give it.
function translateValue(current: string, memory: Written): string {
  if (current !== memory.written) {
    memory.source = current;
    memory.english = undefined;
  }
  memory.written =
    currentLanguage === 'zh'
      ? memory.source
      : (memory.english ??= translateWith(dictionary, memory.source));
  return memory.written;
}

function freshMemory(current: string): Written {
  // Nothing written yet: the first visit takes the current value as its source.
  return { source: current, written: '', english: undefined };
}

function visitText(node: Text): void {
  const current = node.data;
  if (current.trim() === '') return;
  let memory = textMemory.get(node);
  if (!memory) {
    memory = freshMemory(current);
    textMemory.set(node, memory);
  }
  const next = translateValue(current, memory);
  if (next !== current) node.data = next;
}

function visitAttributes(element: Element): void {
  for (const name of translatedAttributes) {
    const current = element.getAttribute(name);
    if (!current) continue;
    let memories = attributeMemory.get(element);
    if (!memories) {
      memories = {};
      attributeMemory.set(element, memories);
    }
    const memory = (memories[name] ??= freshMemory(current));
    const next = translateValue(current, memory);
    if (next !== current) element.setAttribute(name, next);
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
  titleMemory ??= freshMemory(current);
  const next = translateValue(current, titleMemory);
  if (next !== current) document.title = next;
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
