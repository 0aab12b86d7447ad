// The service API client. The bearer and 401 hooks are installed by the page root
// (auth/apiAuthHooks.ts), not by importing this module.
export * from './client';
export { HttpError, isHttpError, type ApiResponse, type RequestConfig, type RequestOptions } from './http';
