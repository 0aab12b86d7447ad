#pragma once
// The commands the web UI may call, one row each: the list the command table and the permission
// table are both checked against, so neither can gain or lose a command unnoticed.

namespace quillmar::testing {

struct ShellCommand {
    const char* command;
    bool logged;       // recorded, timed and logged under its name
    const char* body;  // arguments that reach the command function without leaving the test's folders
};

// {home} stands for the test's home folder.
inline constexpr ShellCommand kShellCommands[] = {
    {"diag_log", false, R"({"record":{"level":"INFO","module":"ui.test","event":"listed"}})"},
    {"diag_logs_status", true, "{}"},
    {"diag_open_logs_folder", true, "{}"},
    {"diag_get_correlation_id", false, "{}"},
    {"export_diagnostics_zip", true, R"({"destination":"{home}/listed.zip"})"},
    {"launch_game", true, R"({"payload":{"kind":"local","executable_path":"{home}/no-such-game"}})"},
    {"resolve_steam_app_executable", true, R"({"steamAppId":1})"},
    {"resolve_store_executable", true, R"({"payload":{"kind":"gog","gog_product_id":1}})"},
    {"is_existing_file_path", false, R"({"path":"{home}"})"},
    {"is_process_running", true, R"({"pid":1})"},
    {"is_executable_path_running", true, R"({"path":"{home}/no-such-game"})"},
    {"check_local_play_session", true, R"({"rootPid":1,"watchPath":null,"knownExePaths":[],"knownPids":[]})"},
    {"open_url_in_system_browser", true, R"({"url":"https://example.com/listed"})"},
    {"open_oauth_window", false, R"({"url":"https://example.com","windowLabel":"w","codeQueryParam":"code"})"},
    {"fetch_steam_openid_start_url", true, R"({"apiBase":"ftp://not-an-api","accessToken":"t"})"},
    {"exchange_epic_authorization_code", true, R"({"code":"  "})"},
    {"set_startup_preferences", true, R"({"preferences":{"launchOnStartup":false,"startMinimized":true}})"},
    {"get_startup_preferences", true, "{}"},
    {"cache_game_artwork", true, R"({"input":{"gameId":"a/b"}})"},
    {"offline_switch_user", true, R"({"userId":null})"},
    {"offline_set_library", true, R"({"entriesJson":"[]"})"},
    {"offline_get_library", true, "{}"},
    {"offline_enqueue_telemetry", true, R"({"eventType":"x","payloadJson":"{}"})"},
    {"offline_get_pending_telemetry", true, R"({"limit":1})"},
    {"offline_mark_telemetry_synced", true, R"({"ids":[]})"},
    {"offline_telemetry_queue_status", true, "{}"},
    {"offline_set_play_session", true, R"({"sessionJson":null})"},
    {"offline_get_play_session", true, "{}"},
    {"auth_get_token", true, "{}"},
    {"auth_set_token", true, R"({"token":"listed-token"})"},
    {"auth_clear_token", true, "{}"},
    {"auth_get_refresh_token", true, "{}"},
    {"auth_set_refresh_token", true, R"({"token":"listed-refresh-token-long-enough-to-keep"})"},
    {"auth_clear_refresh_token", true, "{}"},
};

}  // namespace quillmar::testing
