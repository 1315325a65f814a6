// What the frame uses of the account view.
export { AccountView, type AccountPane, type AccountViewProps } from './AccountView';
