#pragma once
// The page-side bridge, injected at document start into the top frame of windows that ask for
// it (the main window; sign-in windows get none). It defines a frozen, non-replaceable
// `window.__QUILLMAR__`:
//
//   if (window.__QUILLMAR__?.isShell) {                       // running inside the shell
//     const v = await __QUILLMAR__.invoke("cmd", {key: 1});   // rejects with the error text
//     const off = __QUILLMAR__.listen("oauth-code", (e) => console.log(e.event, e.payload));
//     off();                                                  // or unlisten(event, handler)
//   }
//
// invoke() POSTs JSON (or an ArrayBuffer / typed array as raw bytes) to the IPC scheme.
// __emit() is how the shell delivers an event: one JSON text, parsed here as data.
// The page's window controls are commands too: see window_commands.hpp.
#include <string_view>

namespace quillmar::webview {

std::string_view bridge_script();

}  // namespace quillmar::webview
