#pragma once
// Reading a request's body on the main loop, a chunk at a time, so a large body never holds the
// window:
//
//   read_body(in, kMaxRequestBody, 0, [](BodyRead b) { ... });   // returns at once
//
// `done` runs once, on the main loop: with every byte of the body, or with why not (the body
// passed `limit`, and the rest is left unread; or the stream failed, and what came so far is
// dropped). `expected` (a Content-Length, 0 when unknown) only sizes the buffer up front.
#include <cstddef>
#include <functional>

#include "webview/backend.hpp"

typedef struct _GInputStream GInputStream;

namespace quillmar::webview {

// Takes over the caller's reference to `in`.
void read_body(GInputStream* in, std::size_t limit, std::size_t expected, std::function<void(BodyRead)> done);

}  // namespace quillmar::webview
