/// <reference types="vite/client" />

declare const __TALVERO_DEFAULT_SERVER_BASE__: string;
declare const __TALVERO_APP_ROLE__: string;
