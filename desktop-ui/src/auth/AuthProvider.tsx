// The signed-in state, under the name the frame imports.
export { AuthProvider, useAuth, type AuthState } from './AuthState';
