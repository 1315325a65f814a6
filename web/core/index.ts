// What views use from the client core.
export { appRole, defaultServerBase, type AppRole } from './buildSettings';
export { useAccountValue, type AccountValueSetter } from './accountValueCache';
export {
  ApiError,
  errorStatus,
  isAccessRevoked,
  isTransientFailure,
  isUnauthorized,
} from './apiError';
export { apiRequest, sessionExpiredEvent, type ApiRequestOptions } from './apiRequest';
export { CursorPageControls, type CursorPageControlsProps } from './CursorPageControls';
export { useCursorPager, type CursorPager, type CursorPagerOptions } from './cursorPager';
export { describeCustomerError, loadFailureMessage } from './failureMessages';
export {
  clearFileCache,
  fileCacheKey,
  readCachedFile,
  storeCachedFile,
  type FileRecord,
} from './fileCache';
export { probeServerHealth, type ServerHealth } from './healthProbe';
export {
  captureListState,
  maxListQueryLength,
  type ListState,
  type ListStateHandle,
} from './listState';
export { isEnglishDocument, pickText } from './pickText';
export { usePollingLoop } from './pollingLoop';
export { resolveRequestUrl } from './requestUrl';
export {
  captureAccountScope,
  useAccountScope,
  useScrollMemory,
  type AccountScope,
} from './scrollMemory';
export { normalizeServerAddress, validateServerAddress } from './serverAddressRules';
export {
  getServerBase,
  isLocalDevServer,
  serverGeneration,
  setServerAddress,
  subscribeServerAddress,
  type SavedServerAddress,
  type ServerAddressListener,
} from './serverAddressStore';
export {
  formatServerMessage,
  serverMessageDictionary,
  unreachableServerMessage,
} from './serverMessages';
export { fetchAuthSession, signOut, type AuthPrincipal, type AuthSession } from './session';
export {
  clearSession,
  getSessionToken,
  setSessionToken,
  subscribeSession,
  type SessionListener,
} from './sessionStore';
export { SignInPanel, type SignInPanelProps } from './SignInPanel';
