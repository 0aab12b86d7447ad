// The first replay of the offline queue, loaded when a sign-out needs it: the sign-in pages carry
// none of the replay code up front.
export async function ensureOfflineSynced(): Promise<void> {
  const replay = await import('../offline/replay');
  await replay.ensureOfflineSynced();
}
