// A JSON upload that reports how much of its body has been sent. `fetch` does not, in the
// webviews we run in, so this one goes through XMLHttpRequest.

export interface UploadOptions {
  url: string;
  // A Blob is sent as it is, without being joined into one string first.
  body: string | Blob;
  headers: Record<string, string>;
  timeoutMs: number;
  signal?: AbortSignal;
  // Whole percents of the body sent, whenever the total is known.
  onProgress?: (percent: number) => void;
}

export type UploadOutcome =
  | { kind: 'answer'; status: number; text: string }
  | { kind: 'timeout' }
  | { kind: 'cancelled' }
  | { kind: 'network' };

export function uploadJson(options: UploadOptions): Promise<UploadOutcome> {
  return new Promise((resolve) => {
    const request = new XMLHttpRequest();
    let settled = false;
    const settle = (outcome: UploadOutcome) => {
      if (settled) return;
      settled = true;
      options.signal?.removeEventListener('abort', cancel);
      resolve(outcome);
    };
    const cancel = () => {
      request.abort();
      settle({ kind: 'cancelled' });
    };
    request.open('POST', options.url);
    request.timeout = options.timeoutMs;
    for (const [name, value] of Object.entries(options.headers)) {
      request.setRequestHeader(name, value);
    }
    request.upload.addEventListener('progress', (event) => {
      if (!event.lengthComputable || event.total <= 0) return;
      options.onProgress?.(Math.min(100, Math.round((event.loaded / event.total) * 100)));
    });
    request.addEventListener('load', () =>
      settle({ kind: 'answer', status: request.status, text: request.responseText }),
    );
    request.addEventListener('timeout', () => settle({ kind: 'timeout' }));
    request.addEventListener('error', () => settle({ kind: 'network' }));
    request.addEventListener('abort', () => settle({ kind: 'cancelled' }));
    if (options.signal?.aborted) {
      settle({ kind: 'cancelled' });
      return;
    }
    options.signal?.addEventListener('abort', cancel, { once: true });
    request.send(options.body);
  });
}
