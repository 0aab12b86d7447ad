// Older import path of the sign-in state; the provider and its hook live in AuthState.
export { AuthProvider, useAuth, type AuthState } from './AuthState';
