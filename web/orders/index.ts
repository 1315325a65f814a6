// What the frame and the account view use of the samples and orders.
export { OrdersPane, type OrdersPaneProps } from './OrdersPane';
export { SampleCartView, type SampleCartViewProps } from './SampleCartView';
