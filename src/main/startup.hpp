#pragma once
// The pieces of start-up that come before the application is assembled: the run's identity,
// the start-up flags and the "shell.startup" records.
//
//   RunIdentity id = make_run_identity(manifest.version);   // "0.0.0" when there is none
//   log_app_boot(id);
//   StartupFlags f = read_startup_flags(argv, load_startup_preferences());
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::main_app {

inline constexpr std::string_view kStartupModule = "shell.startup";

struct RunIdentity {
    std::string app_version;
    std::string environment;
    std::string platform;
    std::string correlation_id;  // a new version-4 UUID per run
};

RunIdentity make_run_identity(const std::optional<std::string>& version);

struct StartupFlags {
    bool launch_on_startup = false;
    bool start_minimized = true;
    bool launched_from_autostart = false;
};

// True when any argument, the program path included, is exactly "--autostart".
bool is_launched_from_autostart(const std::vector<std::string>& argv);

// Each record's write failure is ignored: a run without a log goes on.
void log_app_boot(const RunIdentity& id);
void log_offline_store_ready();
void log_offline_key_load_failed(const std::string& message);
// Total and available memory in whole MiB.
void log_startup_snapshot();
void log_startup_flags(const StartupFlags& flags);

// One line on the standard error, flushed at once: what start-up says when the log may be missing.
void print_line(const std::string& line);

}  // namespace quillmar::main_app
