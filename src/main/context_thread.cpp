/*
 * Runs a function on a separate thread with a chosen stack size and turns any exception from it
 * into a false result, since one escaping a thread would end the process.
 */
#include "main/context_thread.hpp"

#include <exception>

#include "platform/thread.hpp"
#include "support/panic.hpp"

namespace quillmar::main_app {

bool run_on_context_thread(const std::function<void()>& body, std::size_t stack_bytes) {
    // Captured by reference, which relies on run_thread returning only after the body has ended.
    bool panicked = false;
    const Status started = platform::run_thread(kContextThreadName, stack_bytes, [&] {
        try {
            body();
        } catch (...) {
            // The thread's own panic report, for anything not raised through panic().
            support::report_escaped_exception(std::current_exception());
            panicked = true;
        }
    });
    if (!started) support::panic("unable to create thread with 8MiB stack: " + started.error());
    return !panicked;
}

}  // namespace quillmar::main_app
