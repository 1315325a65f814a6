// Lets one view with work in flight hold back navigation, page unloads and, inside the desktop
// host, the closing of the window.
import { useLayoutEffect, useRef } from 'preact/hooks';
import { isDesktopHost } from '../../host/bridge';

interface Registration {
  isBusy: () => boolean;
}

let registration: Registration | null = null;

// Runs a navigation unless the registered view is busy; a dropped navigation shows nothing.
export function guardedNavigate(action: () => void): void {
  if (registration?.isBusy()) return;
  action();
}

export function useNavigationGuard(busy: boolean): void {
  const busyRef = useRef(busy);
  useLayoutEffect(() => {
    busyRef.current = busy;
  });

  // Registered and released in layout effects: a guard released a frame late would still hold
  // back the navigation or the window's close that follows the view's removal.
  useLayoutEffect(() => {
    const own: Registration = { isBusy: () => busyRef.current };
    registration = own;
    const beforeUnload = (event: BeforeUnloadEvent) => {
      if (!busyRef.current) return;
      event.preventDefault();
      event.returnValue = '';
    };
    window.addEventListener('beforeunload', beforeUnload);

    let released = false;
    let stopListening: (() => void) | undefined;
    if (isDesktopHost()) {
      import('../../host/window')
        .then(({ getCurrentWindow }) =>
          getCurrentWindow().onCloseRequested((request) => {
            if (busyRef.current) request.preventDefault();
          }),
        )
        .then((unsubscribe) => {
          if (released) unsubscribe();
          else stopListening = unsubscribe;
        })
        .catch(() => undefined); // without the window module the close simply goes through
    }

    return () => {
      released = true;
      window.removeEventListener('beforeunload', beforeUnload);
      stopListening?.();
      if (registration === own) registration = null;
    };
  }, []);
}
