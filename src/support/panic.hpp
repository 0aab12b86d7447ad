#pragma once
// Panics: unrecoverable internal errors. `panic()` runs the installed hook on the failing
// thread (before any unwinding) and then throws PanicError. Code at a thread, task or callback
// boundary calls `report_escaped_exception` for anything that escaped, so exceptions that were
// not raised through panic() are reported through the hook as well.
//
//   support::panic("offline key missing");              // never returns
//   auto prev = support::take_panic_hook();             // start-up chains its own hook
//   support::set_panic_hook([prev](const PanicInfo& i) { log(i); prev(i); });
#include <functional>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>

namespace quillmar::support {

struct PanicInfo {
    std::optional<std::string> message;  // none when the payload was not text
    std::string file;
    unsigned line = 0;
    unsigned column = 0;
    bool can_unwind = true;
    bool force_no_backtrace = false;
};

using PanicHook = std::function<void(const PanicInfo&)>;

class PanicError : public std::runtime_error {
public:
    explicit PanicError(PanicInfo info)
        : std::runtime_error(info.message.value_or("panic")), info_(std::move(info)) {}
    const PanicInfo& info() const { return info_; }

private:
    PanicInfo info_;
};

// The hook that prints "thread '<name>' panicked at <file>:<line>:<col>:\n<message>" to stderr.
// The name is the one the thread was given (name_this_thread), "main" on the main thread, and
// "<unnamed>" on any other.
void default_panic_hook(const PanicInfo& info);
// Names the calling thread in panic reports; the platform's thread starters name theirs.
void name_this_thread(std::string name);
// Removes the installed hook and returns it (the default hook when none was installed).
PanicHook take_panic_hook();
void set_panic_hook(PanicHook hook);
// Runs the installed hook with `info`.
void run_panic_hook(const PanicInfo& info);

[[noreturn]] void panic(std::string message, std::source_location loc = std::source_location::current());
// A panic whose payload is not text (reported as "panic").
[[noreturn]] void panic_without_message(std::source_location loc = std::source_location::current());

// Reports an exception that escaped a boundary: a PanicError has already run the hook; any
// other exception runs it now, with its what() text as the message.
void report_escaped_exception(std::exception_ptr e, std::source_location loc = std::source_location::current());

// One line in the program's debug notation; holds the location but never the message.
std::string panic_debug_text(const PanicInfo& info);

}  // namespace quillmar::support
