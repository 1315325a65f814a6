import { useEffect, useState } from 'preact/hooks';
import { getSessionToken, subscribeSession } from './sessionStore';

// The session token; the calling view re-renders whenever it changes.
export function useSessionToken(): string {
  const [token, setToken] = useState(getSessionToken);
  useEffect(() => {
    setToken(getSessionToken());
    return subscribeSession(() => setToken(getSessionToken()));
  }, []);
  return token;
}
