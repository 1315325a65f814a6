// The one failure type of every server exchange. Status 0 means no usable answer arrived
// (no connection, time-out, or the server or account changed meanwhile).
export class ApiError extends Error {
  readonly status: number;

  constructor(status: number, message: string) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
  }
}

export function errorStatus(failure: unknown): number | undefined {
  if (typeof failure !== 'object' || failure === null) return undefined;
  const status = (failure as { status?: unknown }).status;
  return typeof status === 'number' ? status : undefined;
}

export function isUnauthorized(failure: unknown): boolean {
  return errorStatus(failure) === 401;
}

export function isAccessRevoked(failure: unknown): boolean {
  const status = errorStatus(failure);
  return status === 403 || status === 404;
}

export function isTransientFailure(failure: unknown): boolean {
  const status = errorStatus(failure);
  return status === 0 || (status !== undefined && status >= 500 && status <= 599);
}
