#include "commands/platform/open_url.hpp"
#include "commands/platform/startup_preferences.hpp"
#include "diagnostics/commands/diag_commands.hpp"
#include "diagnostics/export/diagnostics_export.hpp"
#include "main/command_table.hpp"

namespace quillmar::main_app {

namespace {

using commands::platform_commands::StartupPreferences;

constexpr std::string_view kDiagLogFields[] = {"level", "module", "event", "errorCode", "context", "stack"};

Result<diagnostics::DiagLogInput> decode_diag_log_input(const Json& v) {
    RecordReader r = QM_TRY(RecordReader::open(v, kDiagLogFields));
    diagnostics::DiagLogInput in;
    in.level = QM_TRY(r.text("level"));
    in.module = QM_TRY(r.text("module"));
    in.event = QM_TRY(r.text("event"));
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
    p.launch_on_startup = QM_TRY(r.boolean("launchOnStartup"));
    p.start_minimized = QM_TRY(r.boolean("startMinimized"));
    return p;
}

CommandResult preferences_reply(Result<StartupPreferences> r) {
    if (!r) return std::move(r).take_error();
    return commands::platform_commands::to_json(*r);
}

}  // namespace

std::vector<CommandEntry> diagnostics_commands() {
    namespace platform_commands = commands::platform_commands;
    return {
        {"diag_log", kDiagnostics, Logged::no,
         [](const CommandArgs& a, const CommandContext&) -> BoundCommand {
             diagnostics::DiagLogInput rec =
                 QM_TRY(read_record_arg<diagnostics::DiagLogInput>(a, "record", decode_diag_log_input));
             return [rec] { return to_reply(diagnostics::diag_log(rec)); };
         },
         Lane::state},
        {"diag_logs_status", kDiagnostics, Logged::yes, no_arguments([]() -> CommandResult {
             return diagnostics::to_json(QM_TRY(diagnostics::diag_logs_status()));
         }), Lane::state},
        {"diag_open_logs_folder", kDiagnostics, Logged::yes,
         no_arguments([] { return to_reply(diagnostics::diag_open_logs_folder()); }), Lane::programs},
        {"diag_get_correlation_id", kDiagnostics, Logged::no,
         no_arguments([] { return to_reply(diagnostics::diag_get_correlation_id()); }), Lane::state},
        {"export_diagnostics_zip", kDiagnostics, Logged::yes,
         one_argument(read_optional_text, "destination",
                      [](const std::optional<std::string>& dest) {
                          return to_reply(diagnostics::export_diagnostics_zip(dest));
                      }),
         Lane::export_zip},
        {"open_url_in_system_browser", kOpenSystemBrowser, Logged::yes,
         one_argument(read_text, "url",
                      [](const std::string& url) {
                          return to_reply(platform_commands::open_url_in_system_browser(url));
                      }),
         Lane::programs},
        {"set_startup_preferences", kStartupPreferences, Logged::yes,
         [](const CommandArgs& a, const CommandContext&) -> BoundCommand {
             StartupPreferences prefs =
                 QM_TRY(read_record_arg<StartupPreferences>(a, "preferences", decode_startup_preferences));
             return [prefs] { return preferences_reply(platform_commands::set_startup_preferences(prefs)); };
         },
         Lane::state},
        {"get_startup_preferences", kStartupPreferences, Logged::yes,
         no_arguments([] { return preferences_reply(platform_commands::load_startup_preferences()); }), Lane::state},
    };
}

}  // namespace quillmar::main_app
