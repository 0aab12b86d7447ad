// The service API client with its bearer and 401 hooks installed.
import './bearer';

export * from './client';
export { HttpError, isHttpError, type ApiResponse, type RequestConfig, type RequestOptions } from './http';
