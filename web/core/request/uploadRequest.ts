// A JSON upload that reports how much of its body has been sent. `fetch` does not, in the
// webviews we run in, so this one goes through XMLHttpRequest.

export interface UploadOptions {
  url: string;
  body: string;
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

// The content of a local file as standard Base64, without line breaks.
export function readFileBase64(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.addEventListener('load', () => {
      const url = typeof reader.result === 'string' ? reader.result : '';
      resolve(url.slice(url.indexOf(',') + 1));
    });
    reader.addEventListener('error', () => reject(reader.error ?? new Error('FILE_UNREADABLE')));
    reader.readAsDataURL(file);
  });
}
