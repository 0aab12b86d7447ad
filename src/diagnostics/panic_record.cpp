#include "diagnostics/panic_record.hpp"

#include "diagnostics/log_writer.hpp"

namespace quillmar::diagnostics {

void log_panic(const support::PanicHook& previous, const support::PanicInfo& info) {
    try {
        // Inside the writer (or anything else holding the state lock) this thread would wait
        // on itself; the record is skipped and the unwinding poisons the lock.
        if (!diagnostics_lock_held_by_current_thread()) {
            Json context = Json::object();
            std::optional<std::string> last = current_last_invoke();
            context["lastInvoke"] = last ? Json(*last) : Json(nullptr);
            context["location"] = info.file + ":" + std::to_string(info.line);
            context["message"] = info.message.value_or("panic");
            (void)write_log_record("FATAL", "shell.panic", "app_panic",
                                   std::string("QM-SHELL-PANIC-001"), std::move(context),
                                   support::panic_debug_text(info));
        }
    } catch (...) {
        // A failure to log must not stop the previous hook from running.
    }
    if (previous) previous(info);
}

void install_panic_hook() {
    support::PanicHook previous = support::take_panic_hook();
    support::set_panic_hook([previous = std::move(previous)](const support::PanicInfo& info) {
        log_panic(previous, info);
    });
}

}  // namespace quillmar::diagnostics
