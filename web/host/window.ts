// The host's window operations, loaded on demand so the browser build pays nothing for them.
import { hostBridge, type CloseRequest } from './bridge';

export interface HostWindow {
  // Resolves to the function that cancels the subscription.
  onCloseRequested(listener: (request: CloseRequest) => void | Promise<void>): Promise<() => void>;
  destroy(): Promise<void>;
}

export function getCurrentWindow(): HostWindow {
  const bridge = hostBridge();
  if (!bridge) throw new Error('HOST_BRIDGE_MISSING');
  return {
    async onCloseRequested(listener) {
      const unsubscribe = await bridge.onCloseRequested(listener);
      return () => void unsubscribe();
    },
    destroy: () => bridge.destroyWindow(),
  };
}
