/*
 * Reports a failure through one process-wide hook and then unwinds by throwing. The hook slot is
 * shared by all threads and guarded by a mutex, while the thread name used in the default report
 * belongs to each thread alone. A raised panic runs the hook before the throw, and the boundary
 * reporter relies on that to avoid reporting it twice.
 */
#include "support/panic.hpp"

#include <cstdio>
#include <mutex>
#include <thread>

namespace quillmar::support {

namespace {
// Set while the program's statics are made, which is on the main thread.
const std::thread::id g_main_thread = std::this_thread::get_id();
thread_local std::string t_thread_name;

// A function-local static is made on first use, so a panic during the set-up of other statics
// still finds a usable mutex; the hook slot below works the same way.
std::mutex& hook_mutex() {
    static std::mutex m;
    return m;
}
PanicHook& installed_hook() {
    static PanicHook hook;
    return hook;
}

PanicInfo make_info(std::optional<std::string> message, const std::source_location& loc) {
    PanicInfo info;
    info.message = std::move(message);
    info.file = loc.file_name();
    info.line = loc.line();
    info.column = loc.column();
    return info;
}
}  // namespace

void name_this_thread(std::string name) { t_thread_name = std::move(name); }

void default_panic_hook(const PanicInfo& info) {
    const char* name = !t_thread_name.empty()                          ? t_thread_name.c_str()
                       : std::this_thread::get_id() == g_main_thread ? "main"
                                                                      : "<unnamed>";
    std::fprintf(stderr, "\nthread '%s' panicked at %s:%u:%u:\n%s\n", name, info.file.c_str(), info.line,
                 info.column, info.message ? info.message->c_str() : "Box<dyn Any>");
    std::fflush(stderr);
}

PanicHook take_panic_hook() {
    std::lock_guard<std::mutex> g(hook_mutex());
    PanicHook h = std::move(installed_hook());
    // A moved-from std::function has an unspecified state, so the slot is emptied explicitly.
    // Until a new hook is set, panics go to the default one.
    installed_hook() = nullptr;
    if (!h) h = default_panic_hook;
    return h;
}

void set_panic_hook(PanicHook hook) {
    std::lock_guard<std::mutex> g(hook_mutex());
    installed_hook() = std::move(hook);
}

void run_panic_hook(const PanicInfo& info) {
    PanicHook h;
    {
        std::lock_guard<std::mutex> g(hook_mutex());
        // The hook is copied under the lock but called after its release, so it may itself take or
        // set the hook without deadlock.
        h = installed_hook();
    }
    if (h) h(info);
    else default_panic_hook(info);
}

void panic(std::string message, std::source_location loc) {
    PanicInfo info = make_info(std::move(message), loc);
    run_panic_hook(info);
    throw PanicError(std::move(info));
}

void panic_without_message(std::source_location loc) {
    PanicInfo info = make_info(std::nullopt, loc);
    run_panic_hook(info);
    throw PanicError(std::move(info));
}

void report_escaped_exception(std::exception_ptr e, std::source_location loc) {
    try {
        // `e` must not be null, as rethrowing a null pointer is undefined. PanicError has to be
        // caught before std::exception, its base, or its hook would run a second time.
        std::rethrow_exception(e);
    } catch (const PanicError&) {
        // The hook ran where the panic was raised.
    } catch (const std::exception& ex) {
        run_panic_hook(make_info(std::string(ex.what()), loc));
    } catch (...) {
        run_panic_hook(make_info(std::nullopt, loc));
    }
}

std::string panic_debug_text(const PanicInfo& info) {
    std::string file;
    for (char c : info.file) {
        // Quotes and backslashes are escaped to keep the quoted name unambiguous: a\b.cpp is
        // written as a\\b.cpp.
        if (c == '"' || c == '\\') file.push_back('\\');
        file.push_back(c);
    }
    return "PanicHookInfo { payload: Any { .. }, location: Location { file: \"" + file +
           "\", line: " + std::to_string(info.line) + ", col: " + std::to_string(info.column) +
           " }, can_unwind: " + (info.can_unwind ? "true" : "false") +
           ", force_no_backtrace: " + (info.force_no_backtrace ? "true" : "false") + " }";
}

}  // namespace quillmar::support
