// Every request path must stay below the server base: dot segments, "//host" paths and
// full addresses elsewhere are refused before anything is sent.

function crossOrigin(): Error {
  return new Error('CROSS_ORIGIN_API_REQUEST');
}

export function resolveRequestUrl(path: string, base: string): string {
  let candidate: URL;
  let baseUrl: URL;
  try {
    baseUrl = new URL(base);
    candidate =
      path.startsWith('/') && !path.startsWith('//')
        ? new URL(base + path)
        : new URL(path, `${base}/`);
  } catch {
    throw crossOrigin();
  }
  if (
    candidate.origin !== baseUrl.origin ||
    !candidate.pathname.startsWith(`${baseUrl.pathname}/`) ||
    candidate.username !== '' ||
    candidate.password !== ''
  ) {
    throw crossOrigin();
  }
  return candidate.href;
}
