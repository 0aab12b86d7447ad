/*
 * Collects the facts that identify a start and writes them as records of one module. The
 * informational records share log_info, while the key failure is written directly because it
 * carries a code and a higher level. print_line is the separate way out to the terminal and does
 * not depend on the log.
 */
#include "main/startup.hpp"

#include <cstdio>

#include "diagnostics/log_writer.hpp"
#include "platform/autostart.hpp"
#include "platform/random.hpp"
#include "platform/system_memory.hpp"
#include "support/uuid.hpp"

namespace quillmar::main_app {

namespace {
constexpr std::string_view kEnvironment = "production";

void log_info(std::string_view event, std::optional<Json> context) {
    (void)diagnostics::write_log_record("INFO", kStartupModule, event, std::nullopt, std::move(context));
}
}  // namespace

// Each call draws 16 new random bytes for the correlation id, so call it once per run and pass the
// result on; a second call would give an id that matches no earlier record.
RunIdentity make_run_identity(const std::optional<std::string>& version) {
    return RunIdentity{
        .app_version = version.value_or("0.0.0"),
        .environment = std::string(kEnvironment),
        .platform = std::string("windows") + "-" + "x86_64",
        .correlation_id = support::uuid_v4_text(platform::random_array<16>()),
    };
}

bool is_launched_from_autostart(const std::vector<std::string>& argv) {
    for (const std::string& a : argv) {
        // The whole argument has to match: "--autostart=1" does not count.
        if (a == platform::kAutostartFlag) return true;
    }
    return false;
}

void log_app_boot(const RunIdentity& id) {
    log_info("app_boot", Json{{"appVersion", id.app_version},
                              {"environment", id.environment},
                              {"platform", id.platform},
                              {"correlationId", id.correlation_id}});
}

void log_offline_store_ready() {
    log_info("offline_store_ready", Json{{"perUserDb", true}, {"encryptedPayloads", true}});
}

void log_offline_key_load_failed(const std::string& message) {
    (void)diagnostics::write_log_record("FATAL", kStartupModule, "offline_key_load_failed",
                                        std::string("QM-SHELL-SQLITE-001"), Json{{"message", message}});
}

void log_startup_snapshot() {
    const platform::SystemMemory m = platform::read_system_memory();
    // Shifting by 20 divides by 1,048,576 and drops the remainder: 8,589,934,592 bytes are logged
    // as 8192.
    log_info("sysinfo_snapshot",
             Json{{"totalMemoryMb", m.total_bytes >> 20}, {"availableMemoryMb", m.available_bytes >> 20}});
}

void log_startup_flags(const StartupFlags& f) {
    log_info("startup_flags", Json{{"launchOnStartup", f.launch_on_startup},
                                   {"startMinimized", f.start_minimized},
                                   {"launchedFromAutostart", f.launched_from_autostart}});
}

void print_line(const std::string& line) {
    // Text and line break go out in one fputs call, so output from another thread is less likely
    // to land between them.
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace quillmar::main_app
