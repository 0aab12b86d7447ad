#pragma once
// Building the built-in configuration on a thread of its own with an 8 MiB stack, waited for
// at once (the configuration is deep; the main thread's stack size is not ours to choose).
//
//   std::optional<Manifest> m;
//   if (!run_on_context_thread([&] { m = build(); })) { print the fixed line; return 101; }
#include <cstddef>
#include <functional>

namespace quillmar::main_app {

inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "qm-context";
// Printed, without our prefix, when the configuration could not be built.
inline constexpr const char* kContextPanickedLine = "generated context panicked during creation";

// Runs `body` on the context thread and waits for it. False when it ended by a panic (the
// panic hook has reported it). A thread that cannot be started is a panic on the caller's
// thread: "unable to create thread with 8MiB stack: <system error>".
bool run_on_context_thread(const std::function<void()>& body,
                           std::size_t stack_bytes = kContextThreadStackBytes);

}  // namespace quillmar::main_app
