// A recording fake of the shell's page bridge (window.__QUILLMAR__): every command call is sent
// to the test through `window.__qmRecord`, and answered from a per-page table of answers
// ({cmd: {value} | {error}}) that the test can change while the page runs. The framework's own
// commands ("plugin:...") answer null unless the table says otherwise. An answer
// {sequence: [answer, ...]} gives its answers in turn, the last one to every later call. Each
// recorded call carries the page clock's time (`at`), so suites under a fake clock can tell when
// a call was made. Unless the table answers them, the open play session of the shell's offline
// store is kept as the shell keeps it: per user (the last accepted `offline_switch_user`), across
// reloads of the page (in its local storage), with the page clock standing for the system's
// monotonic one.
export function fakeBridgeScript(answers = {}) {
  return `(() => {
  const answers = Object.assign({}, ${JSON.stringify(answers)});
  Object.defineProperty(window, '__qmAnswers', { value: answers });
  const defaults = { 'plugin:window|is_maximized': { value: false }, diag_log: { value: null }, auth_get_token: { value: null } };
  const USER_KEY = '__qmFakeShellUser';
  const sessionKey = () => '__qmFakePlaySession:' + localStorage.getItem(USER_KEY);
  const store = {
    offline_set_play_session(args) {
      if (!localStorage.getItem(USER_KEY)) return { error: 'No active offline user' };
      if (args.sessionJson === null) localStorage.removeItem(sessionKey());
      else localStorage.setItem(sessionKey(), JSON.stringify({ sessionJson: args.sessionJson, savedAt: Date.now() }));
      return { value: null };
    },
    offline_get_play_session() {
      const saved = localStorage.getItem(USER_KEY) && localStorage.getItem(sessionKey());
      if (!saved) return { value: null };
      const { sessionJson, savedAt } = JSON.parse(saved);
      return { value: { sessionJson, sinceSavedMs: Math.max(0, Date.now() - savedAt) } };
    },
  };
  function invoke(cmd, args) {
    try { window.__qmRecord({ cmd: String(cmd), args: args === undefined ? {} : args, href: location.href, at: Date.now() }); } catch (e) {}
    let a = answers[cmd] || defaults[cmd] || (store[cmd] ? store[cmd](args || {}) : undefined) || (String(cmd).startsWith('plugin:') ? { value: null } : undefined);
    if (a && Array.isArray(a.sequence)) a = a.sequence.length > 1 ? a.sequence.shift() : a.sequence[0];
    if (!a) return Promise.reject('Unknown command: ' + cmd);
    if ('error' in a) return Promise.reject(a.error);
    if (cmd === 'offline_switch_user') {
      if (args && args.userId) localStorage.setItem(USER_KEY, args.userId);
      else localStorage.removeItem(USER_KEY);
    }
    return Promise.resolve(a.value);
  }
  Object.defineProperty(window, '__QUILLMAR__', {
    value: Object.freeze({ isShell: true, invoke, listen: () => () => {}, unlisten: () => {} }),
    writable: false, configurable: false,
  });
})();`;
}
