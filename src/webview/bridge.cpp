/*
 * Builds the JavaScript text that links a page to the shell. The script compares location.origin
 * with kAppOrigin, then returns early if the global already exists, so a second run in one
 * document keeps the first bridge and its listeners. Calls leave through invoke as a fetch; events
 * enter through __emit, which finds handlers by event name in a Map private to the script.
 */
#include "webview/bridge.hpp"

#include <string>

#include "webview/scheme.hpp"

namespace quillmar::webview {

// The text is assembled on the first call and kept in a static, so the returned view stays valid
// afterwards. In the script, emit walks a copy of the handler set, so a handler may unlisten
// during delivery, and it rethrows a handler's error from a timer so that the remaining handlers
// still run.
std::string_view bridge_script() {
    // Only a page of the app origin gets the bridge, whatever injected the script.
    static const std::string kScript = std::string(R"JS((function () {
  'use strict';
  if (location.origin !== ')JS") + std::string(kAppOrigin) + R"JS(') return;
  if (Object.prototype.hasOwnProperty.call(window, '__QUILLMAR__')) return;
  var listeners = new Map();
  function invoke(cmd, args) {
    var raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    var body;
    try {
      body = raw ? args : JSON.stringify(args === undefined ? {} : args);
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    return fetch('ipc://localhost/' + encodeURIComponent(String(cmd)), {
      method: 'POST',
      headers: {'Content-Type': raw ? 'application/octet-stream' : 'application/json'},
      body: body
    }).then(function (r) {
      return r.text().then(function (t) {
        var v = t;
        try { v = JSON.parse(t); } catch (e) {}
        if (r.ok) return v;
        throw v;
      });
    });
  }
  function unlisten(event, handler) {
    var set = listeners.get(String(event));
    if (set) set.delete(handler);
  }
  function listen(event, handler) {
    var name = String(event);
    if (typeof handler !== 'function') throw new TypeError('listen needs a function');
    if (!listeners.has(name)) listeners.set(name, new Set());
    listeners.get(name).add(handler);
    return function () { unlisten(name, handler); };
  }
  function emit(message) {
    var m;
    try { m = JSON.parse(message); } catch (e) { return; }
    var set = listeners.get(String(m.event));
    if (!set) return;
    Array.from(set).forEach(function (h) {
      try { h({event: m.event, payload: m.payload}); }
      catch (e) { setTimeout(function () { throw e; }); }
    });
  }
  Object.defineProperty(window, '__QUILLMAR__', {
    value: Object.freeze({isShell: true, invoke: invoke, listen: listen, unlisten: unlisten, __emit: emit}),
    writable: false, configurable: false, enumerable: false
  });
})();)JS";
    return kScript;
}

}  // namespace quillmar::webview
