import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import {
  apiRequest,
  describeCustomerError,
  getSessionToken,
  readBase64Pieces,
  useAccountScope,
  useAccountValue,
  useNavigationGuard,
  usePollingLoop,
  type AccountScope,
} from '../core';
import { filesFromDrop } from '../host/droppedFiles';
import { formatBytes, mimeLabel, TimeStamp, useLanguage } from '../i18n';
import { AttachmentChip } from './AttachmentChip';
import { attachmentProblem, attachmentProblemText, attachmentTypes } from './attachments';
import { useConversationFeed } from './conversationFeed';
import type { ChatMessage } from './messages';
import { MessageLog } from './MessageLog';
import { newSendRecord, sendMessage, type SendRecord } from './sendMessage';

const pollMs = 6_000;

export interface ServiceChatViewProps {
  onAuthFail: (failure: unknown) => boolean;
}

function Bubble({ message, zh }: { message: ChatMessage; zh: boolean }) {
  const system = message.authorType === 'system';
  // Only the service's own notices are translated; people's words never are.
  const optOut = system ? {} : { 'data-no-i18n': true };
  return (
    <article class={`chat-bubble ${message.authorType || 'staff'}`} data-message-id={message.id}>
      <header>
        <span {...optOut}>{message.authorName}</span>
        {' · '}
        <TimeStamp value={message.createdAt} language={zh ? 'zh' : 'en'} />
      </header>
      {message.text !== '' && (
        <p class="chat-text" {...optOut}>
          {message.text}
        </p>
      )}
      {message.attachments.length > 0 && (
        <div class="chat-attachments">
          {message.attachments.map((file) => (
            <AttachmentChip key={file.id} file={file} zh={zh} />
          ))}
        </div>
      )}
    </article>
  );
}

interface ChosenConversation {
  id: string | undefined;
  scope: AccountScope;
}

// The customer's conversation with service: the log, the composer with one attachment, and a
// failed message kept with its ids for a retry that the server stores only once.
export function ServiceChatView({ onAuthFail }: ServiceChatViewProps) {
  const zh = useLanguage() === 'zh';
  const scope = useAccountScope();
  const [chosen, setChosen] = useState<ChosenConversation>({ id: undefined, scope });
  const [draft, setDraft] = useAccountValue('service:text', '');
  const [file, setFile] = useAccountValue<File | undefined>('service:file', undefined);
  const [failed, setFailed] = useAccountValue<SendRecord | undefined>('service:failed', undefined);
  const [status, setStatus] = useState('');
  const [sending, setSending] = useState(false);
  const [pending, setPending] = useState<string | undefined>(undefined);
  const [progress, setProgress] = useState<number | undefined>(undefined);
  const [follow, setFollow] = useState(0);
  const discoveryRef = useRef(0);
  const sendingRef = useRef(false);
  const mountedRef = useRef(true);
  const inputRef = useRef<HTMLTextAreaElement>(null);
  const chooserRef = useRef<HTMLInputElement>(null);
  const [drawnToken] = useState(getSessionToken);

  // A conversation chosen under another account is none.
  const conversationId = chosen.scope === scope ? chosen.id : undefined;
  const feed = useConversationFeed(conversationId, onAuthFail);
  const revoked = feed.meta.revoked;
  const refreshFeed = feed.refresh;
  useNavigationGuard(sending);

  const current = () => mountedRef.current && scope.valid() && getSessionToken() === drawnToken;

  useLayoutEffect(() => {
    mountedRef.current = true;
    return () => {
      mountedRef.current = false;
    };
  }, []);

  // Another account starts the view over, and looks for that account's conversation.
  const scopeRef = useRef(scope);
  const findRef = useRef<() => Promise<void>>(() => Promise.resolve());
  // Kept current before the effect below runs, so that it searches under the new account.
  useLayoutEffect(() => {
    findRef.current = findConversation;
  });
  useLayoutEffect(() => {
    if (scopeRef.current === scope) return;
    scopeRef.current = scope;
    discoveryRef.current += 1;
    setChosen({ id: undefined, scope });
    setStatus('');
    setPending(undefined);
    setSending(false);
    sendingRef.current = false;
    setProgress(undefined);
    void findRef.current();
  }, [scope]);

  // A chosen conversation, and the end of every send, read what is new at once.
  useLayoutEffect(() => {
    if (conversationId !== undefined && !sending) void refreshFeed();
  }, [conversationId, sending, refreshFeed]);

  // Access to the conversation is gone: nothing more can be written into it.
  useLayoutEffect(() => {
    if (!revoked) return;
    setPending(undefined);
    setFailed(undefined);
    setDraft('');
    setFile(undefined);
  }, [revoked, setDraft, setFailed, setFile]);

  async function findConversation() {
    if (!current() || sendingRef.current) return;
    if (conversationId !== undefined) {
      await feed.refresh();
      return;
    }
    const generation = discoveryRef.current;
    const token = getSessionToken();
    const stillAsked = () =>
      mountedRef.current && getSessionToken() === token && generation === discoveryRef.current;
    try {
      const answer = await apiRequest<{ items?: { id?: unknown }[] }>(
        '/conversations?limit=1&status=all',
      );
      if (!stillAsked()) return;
      const id = answer?.items?.[0]?.id;
      setChosen({ id: typeof id === 'string' && id !== '' ? id : undefined, scope });
      setStatus('');
    } catch (failure) {
      if (!stillAsked() || onAuthFail(failure)) return;
      setStatus(
        describeCustomerError(
          failure,
          zh ? 'zh' : 'en',
          '会话暂时无法加载，请稍后重试。',
          'Could not load the conversation. Please retry later.',
        ),
      );
    }
  }
  usePollingLoop(findConversation, pollMs);

  const take = (picked: File | undefined) => {
    if (sendingRef.current || !picked) return;
    const problem = attachmentProblem(picked);
    if (problem) {
      setStatus(attachmentProblemText(problem, picked, zh));
      return;
    }
    setStatus('');
    setFile(picked);
    // The upload's Base64 is read while the file waits for the send; the send reports failures.
    readBase64Pieces(picked).catch(() => undefined);
  };

  const send = async (retry?: SendRecord) => {
    if (sendingRef.current || revoked || !current()) return;
    const text = (retry ? retry.text : draft).trim();
    const attachment = retry ? retry.file : file;
    if (text === '' && !attachment) return;
    const record = retry ?? newSendRecord(conversationId ?? '', text, attachment);
    sendingRef.current = true;
    setSending(true);
    discoveryRef.current += 1;
    feed.invalidate();
    setFailed(undefined);
    setStatus('');
    setPending(text !== '' ? text : `（${attachment?.name ?? ''}）`);
    if (!retry) {
      setDraft('');
      setFollow((count) => count + 1);
    }
    try {
      await sendMessage(record, {
        current,
        onChosen: (id) => setChosen({ id, scope }),
        onProgress: setProgress,
        title: zh ? '客户咨询' : 'Customer question',
      });
      if (current()) {
        setDraft('');
        setFile(undefined);
        if (chooserRef.current) chooserRef.current.value = '';
        setPending(undefined);
        setProgress(undefined);
      }
    } catch (failure) {
      if (current()) {
        sendingRef.current = false;
        setSending(false);
        setPending(undefined);
        setProgress(undefined);
        if (!onAuthFail(failure)) {
          setDraft(record.text);
          setFailed(record);
          inputRef.current?.focus();
          const message = failure instanceof Error && failure.message !== '' ? failure.message : '';
          setStatus(
            zh
              ? `${message || '发送失败'}（原文已保留，可点「重试发送」。）`
              : `${message || 'Could not send'} (text kept — use Retry.)`,
          );
        }
      }
    } finally {
      sendingRef.current = false;
      if (mountedRef.current) setSending(false);
    }
  };

  const messages = feed.conversation?.messages ?? [];
  const bubbles = messages.map((message) => <Bubble key={message.id} message={message} zh={zh} />);
  if (messages.length === 0 && pending === undefined) {
    bubbles.push(
      <p key="empty" class="chat-empty">
        {zh
          ? '还没有对话。在花色详情页点「咨询客服」，或直接在这里提问。'
          : 'No conversation yet. Use “Ask the advisor” on a surface, or write here.'}
      </p>,
    );
  }
  if (pending !== undefined) {
    bubbles.push(
      <article key="pending" class="chat-bubble customer pending">
        <p class="chat-text" data-no-i18n>
          {pending}
        </p>
      </article>,
    );
  }

  if (!scope.valid()) {
    return (
      <p role="status" aria-busy="true">
        {zh ? '正在切换账号资料…' : 'Loading this account…'}
      </p>
    );
  }

  const sendLabel = sending
    ? zh
      ? '发送中…'
      : 'Sending…'
    : file
      ? `${zh ? '发送' : 'Send'} ${file.name}`
      : zh
        ? '发送'
        : 'Send';
  return (
    <div
      class="service-chat"
      onDragOver={(event) => event.preventDefault()}
      onDrop={(event) => {
        event.preventDefault();
        void filesFromDrop(event).then(
          (files) => take(files[0]),
          () => undefined,
        );
      }}
    >
      <header class="section-heading">
        <h1>{zh ? '客服' : 'Advisor'}</h1>
        <p class="lead">
          {zh
            ? 'TALVERO 统一客服 · 工作时间内回复，回复会同时出现在这里和业务员工作台。'
            : 'TALVERO shared inbox · answered in working hours, and the same reply appears on the advisor workbench.'}
        </p>
      </header>
      {feed.meta.notice && (
        <p class="notice" role="alert">
          {feed.meta.notice}
        </p>
      )}
      {conversationId !== undefined && feed.loading && (
        <p role="status">{zh ? '读取消息…' : 'Loading messages…'}</p>
      )}
      {feed.moreNew && (
        <p class="small-print" role="status">
          {zh
            ? '正在补齐新消息；下一次刷新会继续读取，不会跳过中间记录。'
            : 'Catching up on new messages; the next refresh will continue.'}
        </p>
      )}
      {conversationId !== undefined && (
        <button
          type="button"
          class="ghost-button"
          disabled={sending || feed.historyLoading}
          onClick={() => void feed.refresh()}
        >
          {zh ? '重新读取会话' : 'Refresh conversation'}
        </button>
      )}
      <MessageLog
        key={conversationId ?? 'none'}
        beforeCursor={feed.beforeCursor}
        sending={sending}
        historyLoading={feed.historyLoading}
        follow={follow}
        loadOlder={feed.loadOlder}
        zh={zh}
      >
        {bubbles}
      </MessageLog>
      <div class="chat-reply">
        <label class="sr-only" for="talvero-service-input">
          {zh ? '发给客服' : 'Message to the advisor'}
        </label>
        <textarea
          ref={inputRef}
          id="talvero-service-input"
          rows={2}
          value={draft}
          disabled={revoked}
          placeholder={
            zh ? 'Enter 发送，Shift+Enter 换行' : 'Enter sends; Shift+Enter starts a new line'
          }
          onInput={(event) => setDraft(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (
              event.key !== 'Enter' ||
              event.shiftKey ||
              event.isComposing ||
              event.keyCode === 229
            ) {
              return;
            }
            event.preventDefault();
            void send();
          }}
        />
        <input
          ref={chooserRef}
          type="file"
          class="sr-only"
          tabIndex={-1}
          aria-hidden="true"
          accept={attachmentTypes.join(',')}
          onChange={(event) => take(event.currentTarget.files?.[0])}
        />
        <button
          type="button"
          class="ghost-button"
          title={
            zh
              ? 'png / jpg / webp 最大 6MB，PDF 最大 12MB'
              : 'png / jpg / webp up to 6MB, PDF up to 12MB'
          }
          disabled={revoked || sending}
          onClick={() => chooserRef.current?.click()}
        >
          {zh ? '附件' : 'Attach'}
        </button>
        <button
          type="button"
          class="primary-button"
          disabled={revoked || sending}
          onClick={() => void send()}
        >
          {sendLabel}
        </button>
      </div>
      {file && (
        <div class="chat-pending-file">
          <span title={file.name} data-no-i18n>
            {file.name}
          </span>
          <span>
            {' · '}
            {mimeLabel(file.type, zh ? 'zh' : 'en')}
            {' · '}
            {formatBytes(file.size)}
          </span>
          <button
            type="button"
            class="link-button"
            disabled={sending}
            onClick={() => {
              setFile(undefined);
              if (chooserRef.current) chooserRef.current.value = '';
            }}
          >
            {zh ? '移除' : 'Remove'}
          </button>
          {progress !== undefined && (
            <progress max={100} value={progress} aria-label={zh ? '上传进度' : 'Upload progress'} />
          )}
        </div>
      )}
      {failed && (
        <button
          type="button"
          class="link-button"
          disabled={revoked || sending}
          onClick={() => void send(failed)}
        >
          {zh ? '重试发送' : 'Retry send'}
        </button>
      )}
      {status !== '' && (
        <p class="feedback" role="status">
          {status}
        </p>
      )}
    </div>
  );
}
