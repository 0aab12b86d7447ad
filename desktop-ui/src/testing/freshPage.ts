// A page as it starts, for tests that import the modules under test anew in each test: a fresh
// module registry, both web storages empty, and a strict fake shell and a fake API in place.
import { vi } from 'vitest';

import { installFakeApi, type FakeApi } from './fakeApi';
import { installFakeShell, type FakeShell } from './fakeShell';

export function freshPage(): { shell: FakeShell; fake: FakeApi } {
  vi.resetModules();
  localStorage.clear();
  sessionStorage.clear();
  return { shell: installFakeShell({ strict: true }), fake: installFakeApi() };
}
