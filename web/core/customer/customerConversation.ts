import { apiRequest, type ApiRequestOptions } from '../request/apiRequest';

export interface MessageCard {
  type: 'surface';
  id: string;
  title: string;
}

function firstId(answer: unknown, path: 'items' | 'item'): string | undefined {
  const record = answer as { items?: { id?: unknown }[]; item?: { id?: unknown } } | undefined;
  const id = path === 'items' ? record?.items?.[0]?.id : record?.item?.id;
  return typeof id === 'string' && id !== '' ? id : undefined;
}

// The customer's conversation: the first one listed, else a new one with the given title.
export async function findOrOpenConversation(
  title: string,
  options: ApiRequestOptions = {},
): Promise<string> {
  const listed = firstId(await apiRequest('/conversations?limit=1&status=all', options), 'items');
  if (listed) return listed;
  const opened = firstId(
    await apiRequest('/conversations?response=summary', {
      ...options,
      method: 'POST',
      body: JSON.stringify({ title }),
    }),
    'item',
  );
  if (!opened) throw new Error('CONVERSATION_NOT_OPENED');
  return opened;
}

// Posts one message; a retry with the same client message id is stored once by the server.
export function postConversationMessage(
  conversationId: string,
  message: { text: string; card?: MessageCard; clientMessageId: string },
  options: ApiRequestOptions = {},
): Promise<unknown> {
  return apiRequest(`/conversations/${conversationId}/messages?response=summary`, {
    ...options,
    method: 'POST',
    body: JSON.stringify(message),
  });
}
