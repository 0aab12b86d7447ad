#include "commands/platform/open_url.hpp"
#include "commands/platform/startup_preferences.hpp"
#include "diagnostics/commands/diag_commands.hpp"
#include "diagnostics/export/diagnostics_export.hpp"
#include "main/command_table.hpp"

namespace quillmar::main_app {

namespace {

using commands::platform::StartupPreferences;

Result<bool> json_bool(const Json* v, const char* name) {
    if (!v) return err(std::string("missing field `") + name + "`");
    if (!v->is_boolean()) return err(std::string("invalid type: ") + v->type_name() + ", expected a boolean");
    return v->get<bool>();
}

// Both members required, as booleans; the array form holds them in member order.
Result<StartupPreferences> decode_startup_preferences(const Json& v) {
    const Json* launch = nullptr;
    const Json* minimized = nullptr;
    if (v.is_object()) {
        if (auto it = v.find("launchOnStartup"); it != v.end()) launch = &*it;
        if (auto it = v.find("startMinimized"); it != v.end()) minimized = &*it;
    } else {
        if (v.size() != 2) {
            return err("invalid length " + std::to_string(v.size()) + ", expected struct StartupPreferences with 2 elements");
        }
        launch = &v[0];
        minimized = &v[1];
    }
    StartupPreferences p;
    p.launch_on_startup = QM_TRY(json_bool(launch, "launchOnStartup"));
    p.start_minimized = QM_TRY(json_bool(minimized, "startMinimized"));
    return p;
}

template <class Decode>
auto read_record_as(const CommandArgs& args, std::string_view key, Decode&& decode)
    -> decltype(decode(std::declval<const Json&>())) {
    Json raw = QM_TRY(read_record(args, key));
    auto r = decode(raw);
    if (!r) return err(arg_error(args.command, key, r.error()));
    return r;
}

CommandResult preferences_reply(Result<StartupPreferences> r) {
    if (!r) return std::move(r).take_error();
    return commands::platform::to_json(*r);
}

}  // namespace

std::vector<CommandEntry> diagnostics_commands() {
    return {
        {"diag_log",
         [](const CommandArgs& a, CommandContext&) -> std::optional<CommandResult> {
             auto rec = read_record_as(a, "record", diagnostics::parse_diag_log_input);
             if (!rec) return CommandResult(std::move(rec).take_error());
             return to_reply(diagnostics::diag_log(std::move(rec).value()));
         }},
        {"diag_logs_status",
         [](const CommandArgs&, CommandContext&) -> std::optional<CommandResult> {
             auto st = diagnostics::diag_logs_status();
             if (!st) return CommandResult(std::move(st).take_error());
             return CommandResult(diagnostics::to_json(*st));
         }},
        {"diag_open_logs_folder",
         [](const CommandArgs&, CommandContext&) -> std::optional<CommandResult> {
             return to_reply(diagnostics::diag_open_logs_folder());
         }},
        {"diag_get_correlation_id",
         [](const CommandArgs&, CommandContext&) -> std::optional<CommandResult> {
             return to_reply(diagnostics::diag_get_correlation_id());
         }},
        {"export_diagnostics_zip",
         [](const CommandArgs& a, CommandContext&) -> std::optional<CommandResult> {
             auto dest = read_optional_text(a, "destination");
             if (!dest) return CommandResult(std::move(dest).take_error());
             return to_reply(diagnostics::export_diagnostics_zip(*dest));
         }},
        {"open_url_in_system_browser",
         [](const CommandArgs& a, CommandContext&) -> std::optional<CommandResult> {
             auto url = read_text(a, "url");
             if (!url) return CommandResult(std::move(url).take_error());
             return to_reply(commands::platform::open_url_in_system_browser(*url));
         }},
        {"set_startup_preferences",
         [](const CommandArgs& a, CommandContext&) -> std::optional<CommandResult> {
             auto prefs = read_record_as(a, "preferences", decode_startup_preferences);
             if (!prefs) return CommandResult(std::move(prefs).take_error());
             return preferences_reply(commands::platform::set_startup_preferences(*prefs));
         }},
        {"get_startup_preferences",
         [](const CommandArgs&, CommandContext&) -> std::optional<CommandResult> {
             return preferences_reply(commands::platform::get_startup_preferences());
         }},
    };
}

}  // namespace quillmar::main_app
