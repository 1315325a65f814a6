/*
 * Holds the JavaScript that gives the page its window.talvero object. Calls on that object travel
 * to the host as messages with a command name and come back as promises, while the host calls
 * __talveroCloseRequested to ask about closing. Both directions share closeHandlers: the first
 * listener subscribes the page to close requests, and removing the last one unsubscribes it.
 */
#include "platform/webkitgtk/bridge_script.h"

namespace talvero::webkitgtk {

// The command names must match those the host parses, and __talveroCloseRequested the call in
// on_close_requested. In send, command comes after the spread args, so args cannot replace it.
// Close listeners are awaited one by one over a copy of the set, so one may unsubscribe during the
// loop; one that throws is logged and the rest still run.
const char kBridgeScript[] = R"JS((() => {
  'use strict';
  if (window.talvero || location.origin !== 'talvero://localhost') return;
  const handler = window.webkit && window.webkit.messageHandlers &&
    window.webkit.messageHandlers.talvero;
  if (!handler) return;
  const send = (command, args) => handler.postMessage({ ...args, command });
  const closeHandlers = new Set();

  const bridge = {
    platform: 'webkitgtk',
    // The operating system, so that texts can name its own launchers and paths.
    os: 'linux',
    // Resolves, once the host listens, to the function that cancels the subscription.
    onCloseRequested(listener) {
      if (typeof listener !== 'function') throw new TypeError('a close listener must be a function');
      const first = closeHandlers.size === 0;
      closeHandlers.add(listener);
      let active = true;
      const unsubscribe = async () => {
        if (!active) return;
        active = false;
        closeHandlers.delete(listener);
        if (closeHandlers.size === 0) await send('window.unsubscribeClose');
      };
      return (first ? send('window.subscribeClose') : Promise.resolve()).then(() => unsubscribe);
    },
    destroyWindow: () => send('window.destroy').then(() => undefined),
    // The files of the latest drop onto the window: [{ name, size, type, url }].
    takeDroppedFiles: () => send('drops.take'),
    // A desktop notification of unread service messages: the count only, never their text.
    notifyUnread: (count, language) =>
      send('notify.unread', { count, language }).then(() => undefined),
  };
  Object.defineProperty(window, 'talvero', { value: Object.freeze(bridge) });

  // The host asks here whether a close request may proceed.
  Object.defineProperty(window, '__talveroCloseRequested', {
    value: async () => {
      let prevented = false;
      const event = Object.freeze({ preventDefault() { prevented = true; } });
      for (const listener of [...closeHandlers]) {
        try {
          await listener(event);
        } catch (error) {
          console.error(error);
        }
      }
      return { prevented };
    },
  });
})();
)JS";

}  // namespace talvero::webkitgtk
