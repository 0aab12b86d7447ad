#include "main/dispatch.hpp"

#include <atomic>
#include <memory>
#include <unordered_map>

#include "support/panic.hpp"

namespace quillmar::main_app {

const CommandEntry* find_command(std::string_view name) {
    static const auto index = [] {
        std::unordered_map<std::string_view, const CommandEntry*> m;
        for (const CommandEntry& e : command_table()) m.emplace(e.name, &e);
        return m;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

namespace {

// Wraps the responder so that a second use is dropped: the page gets exactly one answer.
std::function<void(CommandResult)> once(std::function<void(CommandResult)> respond) {
    auto used = std::make_shared<std::atomic<bool>>(false);
    auto target = std::make_shared<std::function<void(CommandResult)>>(std::move(respond));
    return [used, target](CommandResult r) {
        if (used->exchange(true)) return;
        if (*target) (*target)(std::move(r));
    };
}

void run_entry(const CommandEntry* entry, CommandCall& call) {
    auto respond = once(std::move(call.respond));
    CommandContext ctx = call.context;
    ctx.respond_later = respond;
    const CommandArgs args{entry->name, call.body ? &*call.body : nullptr};

    std::optional<CommandResult> reply;
    try {
        reply = entry->run(args, ctx);
    } catch (...) {
        // A command that panicked: the hook has recorded it; the page still gets an answer
        // instead of waiting forever.
        support::report_escaped_exception(std::current_exception());
        reply = CommandResult(err("Command " + std::string(entry->name) + " failed unexpectedly"));
    }
    if (reply) respond(std::move(*reply));
}

}  // namespace

bool dispatch_invoke(CommandCall& call) {
    const CommandEntry* entry = find_command(call.command);
    if (!entry) return false;
    run_entry(entry, call);
    return true;
}

bool dispatch_invoke_with(std::span<const CommandEntry> table, CommandCall& call) {
    for (const CommandEntry& e : table) {
        if (e.name == call.command) {
            run_entry(&e, call);
            return true;
        }
    }
    return false;
}

std::span<const std::string_view> known_command_names() {
    static constexpr std::string_view kNames[] = {
        "diag_log", "diag_logs_status", "diag_open_logs_folder", "diag_get_correlation_id",
        "export_diagnostics_zip", "launch_game", "resolve_steam_app_executable",
        "resolve_store_executable", "is_existing_file_path", "is_process_running",
        "is_executable_path_running", "check_local_play_session", "open_url_in_system_browser",
        "open_oauth_window", "fetch_steam_openid_start_url", "exchange_epic_authorization_code",
        "set_startup_preferences", "get_startup_preferences", "cache_game_artwork",
        "offline_switch_user", "offline_set_library", "offline_get_library",
        "offline_enqueue_telemetry", "offline_get_pending_telemetry", "offline_mark_telemetry_synced",
        "offline_telemetry_queue_status", "auth_get_token", "auth_set_token", "auth_clear_token",
        "auth_get_refresh_token", "auth_set_refresh_token", "auth_clear_refresh_token",
    };
    return kNames;
}

}  // namespace quillmar::main_app
