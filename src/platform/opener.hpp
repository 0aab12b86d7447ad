#pragma once
// Opening a URL, URI or folder with the system's default handler. The target is handed over as
// one whole argument (no shell); a refused start or a non-zero exit status is a failure.
// Replaceable in tests so nothing is ever opened.
//
//   auto s = platform::open_with_default_handler("https://example.com/?a=1&b=2");
//   platform::ScopedOpener fake([&](const std::string& t) { seen.push_back(t); return Status{}; });
#include <functional>
#include <string>

#include "platform/scoped_backend.hpp"
#include "support/result.hpp"

namespace quillmar::platform {

using Opener = std::function<Status(const std::string& target)>;

Status open_with_default_handler(const std::string& target);

// What the backend runs: `program` (looked up in PATH when it has no slash) with `target` as its
// only argument. The call returns once the program has exited, or has been running for half a
// second (it is then reaped in the background, and a later failure is not reported). Tests pass a
// stand-in program; the default handler is "xdg-open".
Status open_with_program(const std::string& program, const std::string& target);

// Installs an opener for the lifetime of the object (tests only).
using ScopedOpener = ScopedBackend<Opener, struct OpenerSlot>;

}  // namespace quillmar::platform
