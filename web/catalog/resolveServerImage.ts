import { getServerBase } from '../core';

// Picture paths of the server become addresses on the server currently chosen; anything else
// is already an address and stays as it is.
export function resolveServerImage(path: string): string {
  return path.startsWith('/api/v1/') ? new URL(getServerBase()).origin + path : path;
}
