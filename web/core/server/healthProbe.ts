import { validateServerAddress } from './serverAddressRules';
import { untilAborted } from '../request/untilAborted';

const probeTimeoutMs = 10_000;

export interface ServerHealth {
  service: string;
  mode: string;
}

function notCore(): Error {
  return new Error('NOT_TALVERO_CORE');
}

// Tests a candidate address without touching the stored address, the session or any token.
export async function probeServerHealth(input: string): Promise<ServerHealth> {
  const base = validateServerAddress(input);
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), probeTimeoutMs);
  try {
    const response = await untilAborted(
      fetch(`${base}/health`, {
        method: 'GET',
        headers: { Accept: 'application/json' },
        credentials: 'omit',
        redirect: 'error',
        signal: controller.signal,
      }),
      controller.signal,
    );
    const text = await untilAborted(response.text(), controller.signal);
    let body: unknown;
    try {
      body = JSON.parse(text);
    } catch {
      throw notCore();
    }
    if (!response.ok || !isCoreHealth(body)) throw notCore();
    return { service: body.service, mode: typeof body.mode === 'string' ? body.mode : '' };
  } finally {
    clearTimeout(timer);
  }
}

function isCoreHealth(body: unknown): body is { service: string; mode?: unknown } {
  if (typeof body !== 'object' || body === null) return false;
  const record = body as Record<string, unknown>;
  return record.service === 'talvero-core-api' && record.ok === true;
}
