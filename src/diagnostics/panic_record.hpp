#pragma once
// The panic record: one FATAL "shell.panic" record per panic (message, location, the last
// invoked command), written on the panicking thread before the previous hook runs.
//
//   diagnostics::install_panic_hook();  // start-up, right after init_diagnostics
//
// A panic raised while its own thread holds the diagnostics lock writes nothing (it would wait
// on itself); the unwinding then poisons that lock.
#include "support/panic.hpp"

namespace quillmar::diagnostics {

// Writes the record (errors ignored), then calls `previous` with the same information.
void log_panic(const support::PanicHook& previous, const support::PanicInfo& info);

// Takes the installed hook out and installs one that runs log_panic with it.
void install_panic_hook();

}  // namespace quillmar::diagnostics
