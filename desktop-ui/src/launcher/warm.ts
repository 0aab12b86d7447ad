// The launcher's warm-up: one per user per page, shared by the boot page and the launcher. Its
// promise always fulfils. The prefetches it runs are added by the screens that need them.
export type WarmTask = (userId: string) => Promise<unknown>;

const tasks: WarmTask[] = [];
const warmups = new Map<string, Promise<void>>();

export function addLauncherWarmTask(task: WarmTask): void {
  tasks.push(task);
}

export function startLauncherWarm(userId: string): Promise<void> {
  let p = warmups.get(userId);
  if (!p) {
    p = Promise.allSettled(tasks.map((t) => Promise.resolve().then(() => t(userId)))).then(() => undefined);
    warmups.set(userId, p);
  }
  return p;
}

export function waitLauncherWarmReady(userId: string): Promise<void> {
  return startLauncherWarm(userId);
}

export function resetLauncherWarm(): void {
  warmups.clear();
}
