// The two build settings; CMake defines them once and passes them to the interface build.
export type AppRole = 'public' | 'staff' | 'dev';

export const defaultServerBase: string = __TALVERO_DEFAULT_SERVER_BASE__;
export const appRole = __TALVERO_APP_ROLE__ as AppRole;
