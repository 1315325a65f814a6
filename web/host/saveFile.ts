// Hands a file to the webview's own download: a browser saves it its way, the desktop host
// into ~/Downloads under the given name, never over an existing file.
export function saveFile(blob: Blob, name: string, releaseAfterMs: number): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.rel = 'noopener';
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  // The address stays valid long enough for the download to read it.
  setTimeout(() => URL.revokeObjectURL(url), releaseAfterMs);
}
