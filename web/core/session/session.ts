import { apiRequest } from '../request/apiRequest';
import { clearSession, getSessionToken } from './sessionStore';

export interface AuthPrincipal {
  type: string;
  id: string;
}

export interface AuthSession {
  authenticated: boolean;
  principal?: AuthPrincipal;
}

function readPrincipal(value: unknown): AuthPrincipal | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const { type, id } = value as { type?: unknown; id?: unknown };
  return typeof type === 'string' && typeof id === 'string' ? { type, id } : undefined;
}

// Who the server thinks is signed in; anything but a plain `true` counts as signed out.
export async function fetchAuthSession(signal?: AbortSignal): Promise<AuthSession> {
  const answer = await apiRequest<{ authenticated?: unknown; principal?: unknown }>(
    '/auth/session',
    { signal },
  );
  const principal = readPrincipal(answer?.principal);
  return {
    authenticated: answer?.authenticated === true,
    ...(principal ? { principal } : {}),
  };
}

// The interface is signed out at once, whatever the server answers or whether it answers.
export async function signOut(): Promise<void> {
  const token = getSessionToken();
  clearSession();
  try {
    await apiRequest('/auth/logout', {
      method: 'POST',
      body: '{}',
      // The store is already empty, so the token that is ending is given explicitly.
      headers: { authorization: `Bearer ${token}` },
    });
  } catch {
    // Nothing to tell: the interface is already signed out.
  }
}
