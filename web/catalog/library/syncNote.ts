// The note under the results bar after a successful load: empty while the source is readable.
export function syncNoteText(
  readable: boolean,
  localServer: boolean,
  sourcePath: string | undefined,
  zh: boolean,
): string {
  if (readable) return '';
  if (!localServer) {
    return zh
      ? '花色资料暂时无法加载，请稍后刷新重试。'
      : 'The material catalogue is temporarily unavailable. Refresh and retry later.';
  }
  if (zh) {
    const tried = sourcePath === undefined ? '' : `（试过 ${sourcePath}）`;
    return `后端读不到花色源数据${tried}，请检查本机服务的启动目录。`;
  }
  const tried = sourcePath === undefined ? '' : ` (looked at ${sourcePath})`;
  return `The local Core API cannot read its catalogue source${tried}. Check the local service directory.`;
}
