/*
 * Builds the entries for diagnostic logging, the diagnostics export, opening URLs and the start-up
 * preferences. Record arguments pass through the two decoders here, which turn JSON into typed
 * input before a body runs. A decoding failure becomes the reply, and the body is not called. Work
 * that opens other programs or writes the export has lanes apart from Lane::state.
 */
#include "commands/platform/open_url.hpp"
#include "commands/platform/startup_preferences.hpp"
#include "diagnostics/commands/diag_commands.hpp"
#include "diagnostics/export/diagnostics_export.hpp"
#include "main/command_table.hpp"

namespace quillmar::main_app {

namespace {

using commands::platform_commands::StartupPreferences;

// The same names that decode_diag_log_input reads; a new field has to be added in both places.
constexpr std::string_view kDiagLogFields[] = {"level", "module", "event", "errorCode", "context", "stack"};

// Fields are read in order and the first failure ends decoding, so with both level and event
// unreadable the error is about level.
Result<diagnostics::DiagLogInput> decode_diag_log_input(const Json& v) {
    RecordReader r = QM_TRY(RecordReader::open(v, kDiagLogFields));
    diagnostics::DiagLogInput in;
    in.level = QM_TRY(r.text("level"));
    in.module = QM_TRY(r.text("module"));
    in.event = QM_TRY(r.text("event"));
    // Optional, as are context and stack: {"level": "info", "module": "m", "event": "e"} is enough
    // for a record.
    in.error_code = QM_TRY(r.optional_text("errorCode"));
    // Any JSON value is a context; null counts as none.
    if (const Json* ctx = r.get("context"); ctx && !ctx->is_null()) in.context = *ctx;
    in.stack = QM_TRY(r.optional_text("stack"));
    return in;
}

constexpr std::string_view kStartupPreferencesFields[] = {"launchOnStartup", "startMinimized"};

Result<StartupPreferences> decode_startup_preferences(const Json& v) {
    RecordReader r = QM_TRY(RecordReader::open(v, kStartupPreferencesFields));
    StartupPreferences p;
    // Both switches are read as required booleans, so a caller changing one sends the other along.
    p.launch_on_startup = QM_TRY(r.boolean("launchOnStartup"));
    p.start_minimized = QM_TRY(r.boolean("startMinimized"));
    return p;
}

}  // namespace

std::vector<CommandEntry> diagnostics_commands() {
    namespace platform_commands = commands::platform_commands;
    // Logged::no makes run_command call the body directly, so a page's diag_log call adds no
    // command record of its own beside the entry it writes.
    return {
        {"diag_log", kDiagnostics, Logged::no,
         bind_command(record_arg<diagnostics::DiagLogInput>("record", decode_diag_log_input), diagnostics::diag_log),
         Lane::state},
        {"diag_logs_status", kDiagnostics, Logged::yes, bind_command(diagnostics::diag_logs_status),
         Lane::state},
        {"diag_open_logs_folder", kDiagnostics, Logged::yes,
         bind_command(diagnostics::diag_open_logs_folder), Lane::programs},
        {"diag_get_correlation_id", kDiagnostics, Logged::no,
         bind_command(diagnostics::diag_get_correlation_id), Lane::state},
        {"export_diagnostics_zip", kDiagnostics, Logged::yes,
         bind_command(arg(read_optional_text, "destination"), diagnostics::export_diagnostics_zip),
         Lane::export_zip},
        {"open_url_in_system_browser", kOpenSystemBrowser, Logged::yes,
         bind_command(arg(read_text, "url"), platform_commands::open_url_in_system_browser),
         Lane::programs},
        {"set_startup_preferences", kStartupPreferences, Logged::yes,
         bind_command(record_arg<StartupPreferences>("preferences", decode_startup_preferences),
                      [](const StartupPreferences& prefs) {
                          return platform_commands::set_startup_preferences(prefs);
                      }),
         Lane::state},
        {"get_startup_preferences", kStartupPreferences, Logged::yes,
         bind_command(platform_commands::load_startup_preferences), Lane::state},
    };
}

}  // namespace quillmar::main_app
