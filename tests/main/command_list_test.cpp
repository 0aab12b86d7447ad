// The command table against the list of commands the web UI may call: each is in the table
// once, granted to the window "main" on our own pages, and recorded by the instrumentation or
// not, as its row says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <map>

#include "common/log_records.hpp"
#include "common/test_home.hpp"
#include "main/dispatch.hpp"
#include "manifest/origins.hpp"
#include "offline_store/offline_db.hpp"
#include "platform/opener.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"

namespace quillmar::main_app {
namespace {

struct Row {
    const char* command;
    bool logged;       // recorded, timed and logged under its name
    const char* body;  // arguments that reach the command function without leaving the test's folders
};

// {home} stands for the test's home folder.
const Row kCommands[] = {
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
    {"auth_get_token", true, "{}"},
    {"auth_set_token", true, R"({"token":"listed-token"})"},
    {"auth_clear_token", true, "{}"},
    {"auth_get_refresh_token", true, "{}"},
    {"auth_set_refresh_token", true, R"({"token":"listed-refresh-token-long-enough-to-keep"})"},
    {"auth_clear_refresh_token", true, "{}"},
};

TEST(CommandList, EveryCommandIsInTheTableOnce) {
    ASSERT_EQ(std::size(kCommands), 32u);
    std::map<std::string_view, int> in_table;
    for (const CommandEntry& e : command_table()) ++in_table[e.name];
    for (const Row& row : kCommands) {
        EXPECT_EQ(in_table[row.command], 1) << row.command;
        EXPECT_NE(find_command(row.command), nullptr) << row.command;
    }
    EXPECT_EQ(in_table.size(), std::size(kCommands)) << "the table holds a command that is not listed";
    auto known = known_command_names();
    ASSERT_EQ(known.size(), command_table().size());
    for (std::size_t i = 0; i < known.size(); ++i) EXPECT_EQ(known[i], command_table()[i].name);
}

TEST(CommandList, EveryCommandIsGrantedToMainOnOurPagesOnly) {
    const manifest::PermissionTable table = manifest::build_permission_table(own_commands());
    const manifest::GrantTable grants = manifest::resolve_grants(table, manifest::default_capability(table));
    const std::string own(manifest::kAppOrigin);
    for (const Row& row : kCommands) {
        SCOPED_TRACE(row.command);
        EXPECT_TRUE(manifest::check_command(grants, {.command = row.command, .window_label = "main", .origin = own}).ok());
        EXPECT_FALSE(manifest::check_command(grants, {.command = row.command, .window_label = "oauth", .origin = own}).ok());
        EXPECT_FALSE(manifest::check_command(grants, {.command = row.command, .window_label = "main",
                                                      .origin = "https://example.com"})
                         .ok());
    }
}

std::string with_home(std::string body, const std::string& home) {
    for (std::size_t at; (at = body.find("{home}")) != std::string::npos;) body.replace(at, 6, home);
    return body;
}

// How many "shell.ipc" outcome records name `command`.
std::size_t outcome_records(std::string_view command) {
    std::size_t n = 0;
    for (const Json& rec : testing::LogRecordsSince({"shell.ipc"}).all()) {
        if (rec.contains("context") && rec["context"].value("cmd", "") == command) ++n;
    }
    return n;
}

TEST(CommandList, OnlyTheLoggedCommandsAreRecorded) {
    testing::TestHome test_home;  // the autostart entry and the export stay in the test's home
    testing::FreshState fresh;
    ASSERT_EQ(testing::start_diagnostics(), "");
    const std::string home = test_home.root().string();
    ASSERT_TRUE(diagnostics::resolve_logs_dir().ok()) << "the test needs the log writer";
    platform::ScopedOpener opener([](const std::string&) { return Status{}; });
    offline_store::OfflineDb db(offline_store::OfflineKey{});
    process_snapshot::ProcessSnapshotCache cache;
    for (const Row& row : kCommands) {
        SCOPED_TRACE(row.command);
        diagnostics::record_last_invoke("before");
        const std::size_t before = outcome_records(row.command);
        std::promise<CommandResult> replied;
        CommandCall call;
        call.command = row.command;
        call.body = Json::parse(with_home(row.body, home));
        call.context.offline_db = &db;
        call.context.snapshot_cache = &cache;
        call.respond = [&](CommandResult r) { replied.set_value(std::move(r)); };
        ASSERT_TRUE(dispatch_invoke(call));
        const CommandResult reply = replied.get_future().get();
        if (!reply.ok()) {
            EXPECT_FALSE(reply.error().starts_with("invalid args")) << "the arguments must reach the function: " << reply.error();
        }
        // The entry says what the dispatcher does with it, and both agree with the list.
        const bool logged = find_command(row.command)->logged == Logged::yes;
        EXPECT_EQ(logged, row.logged);
        EXPECT_EQ(outcome_records(row.command), before + (logged ? 1 : 0));
        EXPECT_EQ(diagnostics::current_last_invoke(), logged ? row.command : "before");
    }
}

}  // namespace
}  // namespace quillmar::main_app
