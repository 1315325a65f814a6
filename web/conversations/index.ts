// What the frame uses of the service conversations.
export { ServiceChatView, type ServiceChatViewProps } from './ServiceChatView';
