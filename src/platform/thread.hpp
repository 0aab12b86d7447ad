#pragma once
// Threads of the program's own, started with a stack size and a name (std::thread can set
// neither). start_thread's thread is detached: whatever waits for it waits on something the body
// signals; run_thread waits for its thread to end.
//
//   Status s = platform::start_thread("qm-cmd-state", platform::kThreadStackBytes, [] { ... });
//   if (!s) ...   // the system's text: "Resource temporarily unavailable (os error 11)"
//   QM_TRY(platform::run_thread("qm-context", 8u << 20, [&] { build(); }));   // back when it ends
//
// The name shows in panic reports ("thread 'qm-cmd-state' panicked at ...") and in the system's
// process tools; at most 15 bytes of it are kept. An exception that escapes the body is reported
// as a panic of that thread.
//
// Tests make start_thread fail (a system out of threads) for a scope:
//
//   platform::ScopedThreadStarter none([](const std::string&, std::size_t, std::function<void()>) {
//       return Status(err("Resource temporarily unavailable (os error 11)"));
//   });
#include <cstddef>
#include <functional>
#include <string>

#include "platform/scoped_backend.hpp"
#include "support/result.hpp"

namespace quillmar::platform {

// The main thread's usual stack: worker threads run the same command bodies, so they get as much.
inline constexpr std::size_t kThreadStackBytes = 8u << 20;

Status start_thread(const std::string& name, std::size_t stack_bytes, std::function<void()> body);

// What start_thread runs instead while a scope installs it (tests only).
using ThreadStarter = std::function<Status(const std::string& name, std::size_t stack_bytes, std::function<void()> body)>;
using ScopedThreadStarter = ScopedBackend<ThreadStarter, struct ThreadStarterSlot>;

// Runs `body` on a thread of its own and waits for it: for work that needs more stack than the
// caller has. The error is that of starting the thread; the body has then not run.
Status run_thread(const std::string& name, std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace quillmar::platform
