import { clearFileCache } from '../viewState/fileCache';

// The bearer token lives in memory only: every start of the program begins signed out.

export type SessionListener = (token: string) => void;

let token = '';
const listeners = new Set<{ listener: SessionListener }>();

export function getSessionToken(): string {
  return token;
}

function changeToken(next: string): void {
  token = next;
  clearFileCache();
  for (const entry of [...listeners]) entry.listener(token);
}

// Setting the same token again still notifies: per-account state is rebuilt on every sign-in.
export function setSessionToken(next: string): void {
  changeToken(next);
}

export function clearSession(): void {
  changeToken('');
}

export function subscribeSession(listener: SessionListener): () => void {
  const entry = { listener };
  listeners.add(entry);
  return () => {
    listeners.delete(entry);
  };
}
