// The desktop host's script bridge. Its presence is how the interface knows that it runs in the
// host; in an ordinary browser it is absent and every native operation is skipped.
export interface CloseRequest {
  preventDefault(): void;
}

export interface DroppedFileInfo {
  name: string;
  size: number;
  type: string;
  url: string; // where the host serves the file's bytes to this page
}

export interface HostBridge {
  readonly platform: string;
  readonly os: 'linux' | 'windows';
  onCloseRequested(
    listener: (request: CloseRequest) => void | Promise<void>,
  ): Promise<() => Promise<void>>;
  destroyWindow(): Promise<void>;
  takeDroppedFiles(): Promise<DroppedFileInfo[]>;
  // A desktop notification of unread service messages; a click on it raises the window and
  // sends the page the event `openSectionEvent` for the service section.
  notifyUnread(count: number, language: string): Promise<void>;
}

export const openSectionEvent = 'talvero:open-section';

declare global {
  interface Window {
    talvero?: HostBridge;
  }
}

export function hostBridge(): HostBridge | undefined {
  return window.talvero;
}

export function isDesktopHost(): boolean {
  return hostBridge() !== undefined;
}

// The system the interface runs on: the host says so; a browser is judged by its agent.
export function hostIsWindows(): boolean {
  const bridge = hostBridge();
  return bridge ? bridge.os === 'windows' : navigator.userAgent.includes('Windows');
}
