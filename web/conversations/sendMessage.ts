import { apiRequest, postConversationMessage } from '../core';
import { uploadAttachment } from './attachments';

// One outgoing message, made when the customer sends and reused unchanged by every retry, so
// that the server stores it once.
export interface SendRecord {
  // Empty until a conversation exists; filled once, when the first attempt opens one.
  conversationId: string;
  clientMessageId: string;
  text: string;
  file?: File;
}

export function newSendRecord(conversationId: string, text: string, file?: File): SendRecord {
  return { conversationId, clientMessageId: crypto.randomUUID(), text, file };
}

export interface SendContext {
  // The view that sends is still the one shown, for the same account.
  current: () => boolean;
  // The conversation the message goes to becomes the view's chosen one.
  onChosen: (conversationId: string) => void;
  onProgress: (percent: number) => void;
  // The title of a conversation opened for this message, in the language of the moment.
  title: string;
}

export async function sendMessage(record: SendRecord, context: SendContext): Promise<void> {
  if (record.conversationId === '') {
    const answer = await apiRequest<{ item?: { id?: unknown } }>(
      '/conversations?response=summary',
      {
        method: 'POST',
        body: JSON.stringify({ title: context.title }),
      },
    );
    const id = answer?.item?.id;
    if (typeof id !== 'string' || id === '') throw new Error('CONVERSATION_NOT_OPENED');
    record.conversationId = id;
  }
  if (!context.current()) return;
  context.onChosen(record.conversationId);
  if (record.file) {
    await uploadAttachment({
      conversationId: record.conversationId,
      file: record.file,
      text: record.text,
      clientMessageId: record.clientMessageId,
      onProgress: context.onProgress,
    });
  } else {
    await postConversationMessage(record.conversationId, {
      text: record.text,
      clientMessageId: record.clientMessageId,
    });
  }
}
