// A small W3C WebDriver client over fetch, enough to drive the host through WebKitWebDriver.
export class WebDriverError extends Error {
  constructor(
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
  }
}

type Reply = { value: unknown };

export class WebDriverSession {
  private constructor(
    private readonly driverUrl: string,
    readonly id: string,
  ) {}

  static async start(driverUrl: string, binary: string): Promise<WebDriverSession> {
    const reply = await send(driverUrl, 'POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } },
      },
    });
    const { sessionId } = reply as { sessionId: string };
    return new WebDriverSession(driverUrl, sessionId);
  }

  private call(method: string, path: string, body?: unknown): Promise<unknown> {
    return send(this.driverUrl, method, `/session/${this.id}${path}`, body);
  }

  async url(): Promise<string> {
    return (await this.call('GET', '/url')) as string;
  }

  async navigate(url: string): Promise<void> {
    await this.call('POST', '/url', { url });
  }

  async title(): Promise<string> {
    return (await this.call('GET', '/title')) as string;
  }

  async windowRect(): Promise<{ width: number; height: number }> {
    return (await this.call('GET', '/window/rect')) as { width: number; height: number };
  }

  async setWindowRect(width: number, height: number): Promise<void> {
    await this.call('POST', '/window/rect', { width, height });
  }

  // Runs a function body in the page; its return value comes back as JSON.
  async execute<T>(body: string, ...args: unknown[]): Promise<T> {
    return (await this.call('POST', '/execute/sync', { script: body, args })) as T;
  }

  // Runs an async function body in the page and waits for the promise it returns.
  async executeAsync<T>(body: string, ...args: unknown[]): Promise<T> {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then(done, (error) => done({ __error: String(error) }));`;
    const result = (await this.call('POST', '/execute/async', { script, args })) as T;
    const failure = (result as { __error?: string } | null)?.__error;
    if (failure) throw new Error(failure);
    return result;
  }

  async waitFor<T>(body: string, accept: (value: T) => boolean, timeoutMs = 10_000): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    let value = await this.execute<T>(body);
    while (!accept(value)) {
      if (Date.now() > deadline)
        throw new Error(`timed out waiting; last value ${JSON.stringify(value)}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
      value = await this.execute<T>(body);
    }
    return value;
  }

  async end(): Promise<void> {
    try {
      await send(this.driverUrl, 'DELETE', `/session/${this.id}`);
    } catch {
      // The window may already be closed; the session ends with it.
    }
  }
}

async function send(base: string, method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = (await response.json()) as Reply;
  const value = reply.value as { error?: string; message?: string } | null;
  if (!response.ok || (value && typeof value === 'object' && 'error' in value && value.error)) {
    throw new WebDriverError(value?.error ?? String(response.status), value?.message ?? '');
  }
  return reply.value;
}
