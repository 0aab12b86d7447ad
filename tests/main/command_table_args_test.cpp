// The real command table with arguments that cannot be read: each call ends at its first bad
// argument with one text naming the key and the command, and no command function runs.
#include <gtest/gtest.h>

#include "diagnostics/log_writer.hpp"
#include "main/dispatch.hpp"
#include "common/dispatch_wait.hpp"
#include "common/test_home.hpp"
#include "offline_store/offline_db.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"

namespace quillmar::main_app {
namespace {

// One call and what its error must hold: `error_start` is compared with the beginning of the text,
// while `reason_part` may stand anywhere in it. The rest of the reason's wording stays free.
struct Case {
    const char* command;
    const char* body;  // JSON; null: the call carried raw bytes
    const char* error_start;
    const char* reason_part;
};

// A complete argument record for check_local_play_session. The rows made from it spoil one key at
// a time, so the key named in the error is the one thing wrong with the call.
const Json kPlay = Json::parse(R"({"rootPid":1,"watchPath":null,"knownExePaths":[],"knownPids":[]})");

// Returns kPlay as text with one key changed. A discarded value means that the key is removed;
// null could not serve for that, since it is a JSON value of its own and kPlay already uses it for
// watchPath. With knownPids set to [1,"2"], the other three keys stay readable.
std::string play_with(const char* key, const Json& value) {
    Json b = kPlay;
    if (value.is_discarded()) {
        b.erase(key);
    } else {
        b[key] = value;
    }
    return b.dump();
}

TEST(CommandTableArguments, UnreadableArgumentsEndTheCallFirst) {
    testing::TestHome home;
    testing::FreshState fresh;
    ASSERT_EQ(testing::start_diagnostics(), "");
    diagnostics::record_last_invoke("before");
    // These texts are kept in locals because the rows below hold bare pointers into them; they
    // have to live as long as the loop.
    const std::string play_string_pid = play_with("knownPids", Json::parse(R"([1,"2"])"));
    const std::string play_no_root = play_with("rootPid", Json(Json::value_t::discarded));
    const std::string play_exe_number = play_with("knownExePaths", Json::parse(R"(["a",3])"));
    // The pid rows walk around the range of an unsigned 32-bit number: -1 lies below it, and
    // 4294967296, which is 2^32, is one past its largest value 4294967295. A number written with a
    // decimal point is refused even when it is whole, so 5.0 fails like 1.5. Text is not converted
    // either: "12" is a string, not 12. The launch_game row with `Steam` shows that variant names
    // are matched by case.
    const Case cases[] = {
        {"is_process_running", R"({"pid":-1})", "invalid args `pid` for command `is_process_running`: ", "-1"},
        {"is_process_running", R"({"pid":4294967296})", "invalid args `pid` for command `is_process_running`: ", "4294967296"},
        {"is_process_running", R"({"pid":1.5})", "invalid args `pid` for command `is_process_running`: ", "floating point"},
        {"is_process_running", R"({"pid":5.0})", "invalid args `pid` for command `is_process_running`: ", "floating point"},
        {"is_process_running", R"({"pid":"12"})", "invalid args `pid` for command `is_process_running`: ", "string"},
        {"is_process_running", R"({})", "invalid args `pid` for command `is_process_running`: ", "missing required key pid"},
        {"check_local_play_session", play_string_pid.c_str(), "invalid args `knownPids` for command `check_local_play_session`: ", ""},
        {"check_local_play_session", play_no_root.c_str(), "invalid args `rootPid` for command `check_local_play_session`: ", "missing required key rootPid"},
        {"check_local_play_session", play_exe_number.c_str(), "invalid args `knownExePaths` for command `check_local_play_session`: ", ""},
        {"is_executable_path_running", R"({"path":null})", "invalid args `path` for command `is_executable_path_running`: ", "null"},
        {"resolve_steam_app_executable", R"({"steamAppId":"440"})", "invalid args `steamAppId` for command `resolve_steam_app_executable`: ", ""},
        {"resolve_store_executable", R"({"kind":"epic","epic_catalog_id":"x"})", "invalid args `payload` for command `resolve_store_executable`: ", "missing required key payload"},
        {"resolve_store_executable", R"({"payload":{"kind":"steam"}})", "invalid args `payload` for command `resolve_store_executable`: ", "`epic`"},
        {"resolve_store_executable", R"({"payload":{"kind":"gog","gog_product_id":1.0}})", "invalid args `payload` for command `resolve_store_executable`: ", "floating point"},
        {"launch_game", R"({"payload":{"kind":"Steam","steam_app_id":440}})", "invalid args `payload` for command `launch_game`: ", "unknown variant `Steam`"},
        {"launch_game", R"({"payload":{"kind":"local"}})", "invalid args `payload` for command `launch_game`: ", "executable_path"},
        {"launch_game", R"({"payload":"steam"})", "invalid args `payload` for command `launch_game`: ", "expected a record"},
        // These records' readers name themselves for a value that is no record at all.
        {"resolve_store_executable", R"({"payload":"steam"})", "invalid args `payload` for command `resolve_store_executable`: ", "internally tagged enum ResolveStoreExePayload"},
        {"cache_game_artwork", R"({"input":"x"})", "invalid args `input` for command `cache_game_artwork`: ", "struct CacheGameArtworkInput"},
        {"open_oauth_window", R"({"url":"https://a.test/","windowLabel":7,"codeQueryParam":"code"})", "invalid args `windowLabel` for command `open_oauth_window`: ", "integer `7`"},
        {"cache_game_artwork", R"({"input":{"coverUrl":"https://a/b.jpg"}})", "invalid args `input` for command `cache_game_artwork`: ", "gameId"},
        {"diag_log", R"({"record":{"level":"INFO","module":"ui"}})", "invalid args `record` for command `diag_log`: ", "event"},
        {"diag_log", R"({"record":["INFO","ui","e",null,null,null,"x"]})", "invalid args `record` for command `diag_log`: ", ""},
        {"export_diagnostics_zip", R"({"destination":5})", "invalid args `destination` for command `export_diagnostics_zip`: ", ""},
        {"open_url_in_system_browser", R"({})", "invalid args `url` for command `open_url_in_system_browser`: ", "missing required key url"},
        {"set_startup_preferences", R"({"preferences":"yes"})", "invalid args `preferences` for command `set_startup_preferences`: ", ""},
        {"fetch_steam_openid_start_url", R"({"apiBase":"https://api.test"})", "invalid args `accessToken` for command `fetch_steam_openid_start_url`: ", ""},
        {"exchange_epic_authorization_code", R"({"code":7})", "invalid args `code` for command `exchange_epic_authorization_code`: ", ""},
        {"offline_set_library", nullptr, "invalid args `entriesJson` for command `offline_set_library`: ", "bytes"},
        {"offline_enqueue_telemetry", R"({"eventType":"x"})", "invalid args `payloadJson` for command `offline_enqueue_telemetry`: ", ""},
        {"offline_get_pending_telemetry", R"({"limit":1.0})", "invalid args `limit` for command `offline_get_pending_telemetry`: ", "floating point"},
        {"offline_mark_telemetry_synced", R"({"ids":[1,"2"]})", "invalid args `ids` for command `offline_mark_telemetry_synced`: ", ""},
        {"offline_switch_user", R"({"userId":12})", "invalid args `userId` for command `offline_switch_user`: ", ""},
        {"offline_set_play_session", R"({"sessionJson":{"game":1}})", "invalid args `sessionJson` for command `offline_set_play_session`: ", ""},
        {"auth_set_token", R"({"token":null})", "invalid args `token` for command `auth_set_token`: ", "null"},
        {"auth_set_refresh_token", R"({})", "invalid args `token` for command `auth_set_refresh_token`: ", ""},
        {"is_existing_file_path", R"({"path":["/"]})", "invalid args `path` for command `is_existing_file_path`: ", ""},
    };
    // Both kinds of managed state are supplied, so an error here comes from the arguments and not
    // from a missing store or cache.
    offline_store::OfflineDb db(offline_store::OfflineKey{});
    process_snapshot::ProcessSnapshotCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + (c.body ? c.body : "<bytes>"));
        ASSERT_NE(find_command(c.command), nullptr) << "not in the command table";
        // Taken anew in each round and compared after the reply: a logged command that ran would
        // have put its own name here.
        const auto breadcrumb = diagnostics::current_last_invoke();
        CommandCall call;
        call.command = c.command;
        // A row without a body leaves call.body unset, which is how a call that carried raw bytes
        // looks to the dispatcher.
        if (c.body) call.body = Json::parse(c.body);
        call.context.offline_db = &db;
        call.context.snapshot_cache = &cache;
        const std::optional<CommandResult> reply = testing::dispatch_and_wait(call);
        ASSERT_TRUE(reply);
        // The streamed text is built only when the assertion fails, which is when the reply holds
        // a value; on the expected path value() is not called on an error.
        ASSERT_FALSE(reply->ok()) << reply->value().dump();
        EXPECT_TRUE(reply->error().starts_with(c.error_start)) << reply->error();
        EXPECT_NE(reply->error().find(c.reason_part), std::string::npos) << reply->error();
        EXPECT_EQ(diagnostics::current_last_invoke(), breadcrumb) << "a command function ran";
    }
    // The check in the loop compares with the value just before the call, so a second run of the
    // same command would leave it equal. This one compares with the starting value and so covers
    // the whole loop.
    EXPECT_EQ(diagnostics::current_last_invoke(), std::optional<std::string>("before"));
}

// A command that needs managed state the program did not give it ends with the state's name
// before any of it runs (the store and the snapshot alike), and nothing crashes.
TEST(CommandTableArguments, MissingManagedStateEndsTheCallFirst) {
    testing::TestHome home;
    testing::FreshState fresh;
    ASSERT_EQ(testing::start_diagnostics(), "");
    diagnostics::record_last_invoke("before");
    // The text names the parameter as well as the type: the store is `state` and the snapshot is
    // `cache`, so the two errors differ in both.
    const std::string store = "state not managed for field `state` on command: OfflineDb";
    const std::string cache = "state not managed for field `cache` on command: ProcessSnapshotCache";
    const std::string play = kPlay.dump();
    // `error` refers to one of the two strings above, which live longer than the array.
    const struct {
        const char* command;
        const char* body;
        const std::string& error;
    } cases[] = {
        {"offline_switch_user", R"({"userId":"alice"})", store},
        {"offline_set_library", R"({"entriesJson":"[]"})", store},
        {"offline_get_library", "{}", store},
        {"offline_enqueue_telemetry", R"({"eventType":"x","payloadJson":"{}"})", store},
        {"offline_get_pending_telemetry", R"({"limit":5})", store},
        {"offline_mark_telemetry_synced", R"({"ids":[1]})", store},
        {"offline_telemetry_queue_status", "{}", store},
        {"offline_set_play_session", R"({"sessionJson":null})", store},
        {"offline_get_play_session", "{}", store},
        {"is_executable_path_running", R"({"path":"/bin/sh"})", cache},
        {"check_local_play_session", play.c_str(), cache},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The context is left as constructed, with neither store nor cache, while the arguments in
        // the rows are readable. The missing state is then the one thing that can stop the call.
        CommandCall call;
        call.command = c.command;
        call.body = Json::parse(c.body);
        const std::optional<CommandResult> reply = testing::dispatch_and_wait(call);
        ASSERT_TRUE(reply);
        ASSERT_FALSE(reply->ok()) << reply->value().dump();
        // Compared whole, unlike the argument errors above, because this text has no part that
        // depends on the value sent.
        EXPECT_EQ(reply->error(), c.error);
    }
    EXPECT_EQ(diagnostics::current_last_invoke(), std::optional<std::string>("before")) << "a command function ran";
}

}  // namespace
}  // namespace quillmar::main_app
