// A recording fake of the shell's page bridge (window.__QUILLMAR__): every command call is sent
// to the test through `window.__qmRecord`, and answered from a per-page table of answers
// ({cmd: {value} | {error}}) that the test can change while the page runs. The framework's own
// commands ("plugin:...") answer null unless the table says otherwise. An answer
// {sequence: [answer, ...]} gives its answers in turn, the last one to every later call. Each
// recorded call carries the page clock's time (`at`), so suites under a fake clock can tell when
// a call was made.
export function fakeBridgeScript(answers = {}) {
  return `(() => {
  const answers = Object.assign({}, ${JSON.stringify(answers)});
  Object.defineProperty(window, '__qmAnswers', { value: answers });
  const defaults = { 'plugin:window|is_maximized': { value: false }, diag_log: { value: null }, auth_get_token: { value: null } };
  function invoke(cmd, args) {
    try { window.__qmRecord({ cmd: String(cmd), args: args === undefined ? {} : args, href: location.href, at: Date.now() }); } catch (e) {}
    let a = answers[cmd] || defaults[cmd] || (String(cmd).startsWith('plugin:') ? { value: null } : undefined);
    if (a && Array.isArray(a.sequence)) a = a.sequence.length > 1 ? a.sequence.shift() : a.sequence[0];
    if (!a) return Promise.reject('Unknown command: ' + cmd);
    if ('error' in a) return Promise.reject(a.error);
    return Promise.resolve(a.value);
  }
  Object.defineProperty(window, '__QUILLMAR__', {
    value: Object.freeze({ isShell: true, invoke, listen: () => () => {}, unlisten: () => {} }),
    writable: false, configurable: false,
  });
})();`;
}
