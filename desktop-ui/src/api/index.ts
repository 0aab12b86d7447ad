// The service API layer, passed on unchanged for the many screens that use it. The bearer and 401
// hooks are installed by the page root (auth/apiAuthHooks.ts), not by importing this module.
export * from './client';
export * from './diagnostics';
export * from './errors';
export * from './paging';
export * from './publicConfig';
export * from './requestPaths';
export * from './sessionGate';
export { HttpError, isHttpError, type ApiResponse, type RequestConfig, type RequestOptions } from './http';
