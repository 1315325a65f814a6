import { defaultServerBase } from './buildSettings';
import { normalizeServerAddress, validateServerAddress } from './serverAddressRules';
import { clearSession } from '../session/sessionStore';

const serverAddressStorageKey = 'talvero.core-api.base.v1';

const localDevServerPattern = /^http:\/\/(?:127\.0\.0\.1|localhost):4000\/api\/v1\/?$/;

function readStoredAddress(): string | null {
  try {
    return localStorage.getItem(serverAddressStorageKey);
  } catch {
    return null;
  }
}

// Computed once at load; an unusable stored value falls back to the default and is left as is.
function startBase(): string {
  const defaultBase = normalizeServerAddress(defaultServerBase, defaultServerBase);
  const stored = readStoredAddress();
  if (!stored) return defaultBase;
  try {
    return normalizeServerAddress(stored, defaultBase);
  } catch {
    return defaultBase;
  }
}

let serverBase = startBase();

// In-flight work compares this to notice that the server changed under it; it only grows.
export let serverGeneration = 0;

export type ServerAddressListener = (base: string) => void;

const listeners = new Set<{ listener: ServerAddressListener }>();

export function getServerBase(): string {
  return serverBase;
}

export function isLocalDevServer(): boolean {
  return localDevServerPattern.test(serverBase);
}

export function subscribeServerAddress(listener: ServerAddressListener): () => void {
  const entry = { listener };
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}

export interface SavedServerAddress {
  url: string;
  persisted: boolean;
}

export function setServerAddress(input: string): SavedServerAddress {
  const url = validateServerAddress(input);
  let persisted = true;
  try {
    localStorage.setItem(serverAddressStorageKey, url);
  } catch {
    persisted = false;
  }
  if (url !== serverBase) {
    serverGeneration += 1;
    serverBase = url;
    // The session ends before anyone hears of the new server, so no account crosses over.
    clearSession();
    for (const entry of [...listeners]) entry.listener(serverBase);
  }
  return { url, persisted };
}
