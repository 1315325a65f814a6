// What the account view uses of the quotes.
export { CustomerQuotesPane, type CustomerQuotesPaneProps } from './CustomerQuotesPane';
