// What views use from the client core.
export { appRole, defaultServerBase, type AppRole } from './buildSettings';
export {
  ApiError,
  errorStatus,
  isAccessRevoked,
  isTransientFailure,
  isUnauthorized,
} from './apiError';
export { apiRequest, sessionExpiredEvent, type ApiRequestOptions } from './apiRequest';
export { describeCustomerError, loadFailureMessage } from './failureMessages';
export {
  clearFileCache,
  fileCacheKey,
  readCachedFile,
  storeCachedFile,
  type FileRecord,
} from './fileCache';
export { probeServerHealth, type ServerHealth } from './healthProbe';
export { isEnglishDocument, pickText } from './pickText';
export { resolveRequestUrl } from './requestUrl';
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
export {
  clearSession,
  getSessionToken,
  setSessionToken,
  subscribeSession,
  type SessionListener,
} from './sessionStore';
