import { probeRecognitionStatus } from './recognitionRequests';
import type { RecognitionStatus } from './recognitionResult';

// How long a view waits for the readiness probe before it takes the service as unavailable.
const probeLimitMs = 8_000;

// The readiness probe as the views send it: given up after the limit, or when `signal` aborts.
export async function probeForView(signal: AbortSignal): Promise<RecognitionStatus> {
  const controller = new AbortController();
  const abort = () => controller.abort();
  if (signal.aborted) abort();
  signal.addEventListener('abort', abort, { once: true });
  const timer = setTimeout(abort, probeLimitMs);
  try {
    return await probeRecognitionStatus(controller.signal);
  } finally {
    clearTimeout(timer);
    signal.removeEventListener('abort', abort);
  }
}
