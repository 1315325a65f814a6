// What views use from the client core: the server address, the request layer, the session
// and the per-account view state. Views import the core only through this module.
export { appRole, defaultServerBase, type AppRole } from './server/buildSettings';
export { useAccountValue, type AccountValueSetter } from './viewState/accountValueCache';
export {
  ApiError,
  errorStatus,
  isAccessRevoked,
  isTransientFailure,
  isUnauthorized,
} from './request/apiError';
export { apiRequest, sessionExpiredEvent, type ApiRequestOptions } from './request/apiRequest';
export { useCursorPager, type CursorPager, type CursorPagerOptions } from './viewState/cursorPager';
export { describeCustomerError, loadFailureMessage } from './request/failureMessages';
export {
  clearFileCache,
  fileCacheKey,
  readCachedFile,
  storeCachedFile,
  type FileRecord,
} from './viewState/fileCache';
export { probeServerHealth, type ServerHealth } from './server/healthProbe';
export {
  captureListState,
  maxListQueryLength,
  type ListState,
  type ListStateHandle,
} from './viewState/listState';
export { isEnglishDocument, pickText } from './request/pickText';
export { usePollingLoop } from './viewState/pollingLoop';
export { resolveRequestUrl } from './server/requestUrl';
export {
  captureAccountScope,
  chooseScroller,
  useAccountScope,
  useScrollMemory,
  type AccountScope,
  type ScrollAnchor,
} from './viewState/scrollMemory';
export { normalizeServerAddress, validateServerAddress } from './server/serverAddressRules';
export {
  getServerBase,
  isLocalDevServer,
  serverGeneration,
  setServerAddress,
  subscribeServerAddress,
  type SavedServerAddress,
  type ServerAddressListener,
} from './server/serverAddressStore';
export {
  formatServerMessage,
  serverMessageDictionary,
  unreachableServerMessage,
} from './request/serverMessages';
export { fetchAuthSession, signOut, type AuthPrincipal, type AuthSession } from './session/session';
export {
  clearSession,
  getSessionToken,
  setSessionToken,
  subscribeSession,
  type SessionListener,
} from './session/sessionStore';
export { guardedNavigate, useNavigationGuard } from './navigation/navigationGuard';
export { useSessionToken } from './session/useSessionToken';
export {
  readCartLines,
  readSampleCart,
  withProduct,
  writeSampleCart,
  type CartLine,
} from './customer/sampleCart';
export {
  findOrOpenConversation,
  postConversationMessage,
  type MessageCard,
} from './customer/customerConversation';
export {
  jsonBodyAround,
  jsonBodyWithFile,
  readBase64Pieces,
  readFileBase64,
} from './request/jsonBodyWithFile';
export { uploadJson, type UploadOptions, type UploadOutcome } from './request/uploadRequest';
