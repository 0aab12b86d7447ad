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
    return {
        {"diag_log", kDiagnostics,
         [](const CommandArgs& a, CommandContext&) -> std::optional<CommandResult> {
             auto rec = read_record_arg<diagnostics::DiagLogInput>(a, "record", decode_diag_log_input);
             if (!rec) return CommandResult(std::move(rec).take_error());
             return to_reply(diagnostics::diag_log(std::move(rec).value()));
         }},
        {"diag_logs_status", kDiagnostics,
         [](const CommandArgs&, CommandContext&) -> std::optional<CommandResult> {
             auto st = diagnostics::diag_logs_status();
             if (!st) return CommandResult(std::move(st).take_error());
             return CommandResult(diagnostics::to_json(*st));
         }},
        {"diag_open_logs_folder", kDiagnostics,
         [](const CommandArgs&, CommandContext&) -> std::optional<CommandResult> {
             return to_reply(diagnostics::diag_open_logs_folder());
         }},
        {"diag_get_correlation_id", kDiagnostics,
         [](const CommandArgs&, CommandContext&) -> std::optional<CommandResult> {
             return to_reply(diagnostics::diag_get_correlation_id());
         }},
        {"export_diagnostics_zip", kDiagnostics,
         [](const CommandArgs& a, CommandContext&) -> std::optional<CommandResult> {
             auto dest = read_optional_text(a, "destination");
             if (!dest) return CommandResult(std::move(dest).take_error());
             return to_reply(diagnostics::export_diagnostics_zip(*dest));
         }},
        {"open_url_in_system_browser", kOpenSystemBrowser,
         [](const CommandArgs& a, CommandContext&) -> std::optional<CommandResult> {
             auto url = read_text(a, "url");
             if (!url) return CommandResult(std::move(url).take_error());
             return to_reply(commands::platform_commands::open_url_in_system_browser(*url));
         }},
        {"set_startup_preferences", kStartupPreferences,
         [](const CommandArgs& a, CommandContext&) -> std::optional<CommandResult> {
             auto prefs = read_record_arg<StartupPreferences>(a, "preferences", decode_startup_preferences);
             if (!prefs) return CommandResult(std::move(prefs).take_error());
             return preferences_reply(commands::platform_commands::set_startup_preferences(*prefs));
         }},
        {"get_startup_preferences", kStartupPreferences,
         [](const CommandArgs&, CommandContext&) -> std::optional<CommandResult> {
             return preferences_reply(commands::platform_commands::get_startup_preferences());
         }},
    };
}

}  // namespace quillmar::main_app
