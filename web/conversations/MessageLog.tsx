import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';

export const firstWindow = 100;
export const windowStep = 100;
const stickDistance = 48;

// How many of n children the window of size w leaves out, oldest first.
export function hiddenCount(children: number, windowSize: number): number {
  return Math.max(0, children - Math.max(1, Math.floor(windowSize)));
}

export interface MessageLogProps {
  // The bubbles in feed order, the pending one last.
  children: ComponentChildren[];
  beforeCursor: string | null;
  sending: boolean;
  historyLoading: boolean;
  // Rises each time the customer sends a new message: the log then follows to the bottom.
  follow: number;
  loadOlder: () => Promise<void>;
  zh: boolean;
}

interface Anchor {
  height: number;
  top: number;
  // For an older page from the server: nothing moves until the window has grown past this.
  windowSize?: number;
}

// The newest part of a long conversation: at most W bubbles are drawn, W growing by 100 on
// request. It keeps the reader's place when older messages come in above, and follows the
// newest only while the reader is at the bottom.
export function MessageLog({
  children,
  beforeCursor,
  sending,
  historyLoading,
  follow,
  loadOlder,
  zh,
}: MessageLogProps) {
  const [windowSize, setWindowSize] = useState(firstWindow);
  const [loadingOlder, setLoadingOlder] = useState(false);
  const [newBelow, setNewBelow] = useState(false);
  const logRef = useRef<HTMLDivElement>(null);
  const stickRef = useRef(true);
  const anchorRef = useRef<Anchor | undefined>(undefined);
  const lastCountRef = useRef(children.length);
  const lastFollowRef = useRef(follow);

  const count = children.length;
  const hidden = hiddenCount(count, windowSize);

  const scrollToBottom = () => {
    const log = logRef.current;
    if (log) log.scrollTop = log.scrollHeight;
  };

  useLayoutEffect(() => {
    const log = logRef.current;
    if (!log) return;
    if (lastFollowRef.current !== follow) {
      lastFollowRef.current = follow;
      anchorRef.current = undefined;
      stickRef.current = true;
      setNewBelow(false);
    }
    const anchor = anchorRef.current;
    if (anchor?.windowSize !== undefined && windowSize <= anchor.windowSize) return;
    if (anchor) {
      log.scrollTop = anchor.top + (log.scrollHeight - anchor.height);
      anchorRef.current = undefined;
    } else if (count < lastCountRef.current) {
      setNewBelow(false);
    } else if (stickRef.current) {
      scrollToBottom();
    } else if (count > lastCountRef.current) {
      setNewBelow(true);
    }
    lastCountRef.current = count;
  }, [count, follow, windowSize]);

  const markAnchor = (windowAtClick?: number) => {
    const log = logRef.current;
    if (!log) return;
    anchorRef.current = { height: log.scrollHeight, top: log.scrollTop, windowSize: windowAtClick };
    stickRef.current = false;
  };

  const showEarlier = () => {
    markAnchor();
    setWindowSize((size) => size + windowStep);
  };

  const readEarlier = async () => {
    markAnchor(windowSize);
    setLoadingOlder(true);
    try {
      await loadOlder();
    } finally {
      setWindowSize((size) => size + windowStep);
      setLoadingOlder(false);
    }
  };

  const earlierBlocked = sending || historyLoading || loadingOlder;
  return (
    <div class="chat-log-frame">
      <div
        ref={logRef}
        class="chat-log"
        aria-live="polite"
        aria-busy={sending}
        onScroll={() => {
          const log = logRef.current;
          if (!log) return;
          const stick = log.scrollHeight - log.scrollTop - log.clientHeight < stickDistance;
          stickRef.current = stick;
          if (stick) setNewBelow(false);
        }}
      >
        {hidden > 0 ? (
          <button
            type="button"
            class="ghost-button chat-earlier"
            disabled={earlierBlocked}
            onClick={showEarlier}
          >
            {zh
              ? `加载更早消息（还有 ${hidden} 条）`
              : `Load earlier messages (${hidden} remaining)`}
          </button>
        ) : (
          beforeCursor !== null && (
            <button
              type="button"
              class="ghost-button chat-earlier"
              disabled={earlierBlocked}
              onClick={() => void readEarlier()}
            >
              {zh ? '加载更早消息' : 'Load earlier messages'}
            </button>
          )
        )}
        {children.slice(hidden)}
      </div>
      {newBelow && (
        <button
          type="button"
          class="ghost-button chat-jump"
          onClick={() => {
            scrollToBottom();
            stickRef.current = true;
            setNewBelow(false);
          }}
        >
          {zh ? '有新消息，跳到最新' : 'New messages — jump to latest'}
        </button>
      )}
    </div>
  );
}
