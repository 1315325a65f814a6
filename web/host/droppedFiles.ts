// The files of a drop onto the page, the same way in the host and in a browser: WebKitGTK gives
// drop events without their files, so inside the host they come through the bridge.
import { hostBridge } from './bridge';

export async function filesFromDrop(event: DragEvent): Promise<File[]> {
  const bridge = hostBridge();
  if (!bridge) return Array.from(event.dataTransfer?.files ?? []);
  const dropped = await bridge.takeDroppedFiles();
  return Promise.all(
    dropped.map(async (file) => {
      const response = await fetch(file.url);
      if (!response.ok) throw new Error('DROPPED_FILE_UNREADABLE');
      const bytes = await response.blob();
      return new File([bytes], file.name, { type: file.type || bytes.type });
    }),
  );
}
