// The offline commands as the page calls them: argument keys, replies, and the records of the
// command functions around the bodies.
#include <gtest/gtest.h>

#include "common/dispatch_wait.hpp"
#include "common/offline_fixture.hpp"
#include "main/command_table.hpp"
#include "main/dispatch.hpp"
#include "platform/boot_clock.hpp"

namespace quillmar::main_app {
namespace {

using testing::OfflineTest;

// Runs the offline commands through the dispatcher against the fixture's store and compares each
// reply, and the log records it leaves, with tables of expected text. The steps of a table share
// one store and run in order, so a step sees the user, library, queue or play session that earlier
// steps left behind. The helper folds success, failure and silence into one string, which lets a
// single comparison cover all three. The expected records are complete lists, so an extra record
// fails a step just as a missing one does.
class OfflineCommandsTest : public OfflineTest {
protected:
    // The reply's JSON text, or "error: " and the error text.
    std::string call(const char* command, const Json& args) {
        // Built on the first call and then shared by every test of the fixture, so nothing
        // belonging to one test may live in it; the store travels in the context instead.
        static const std::vector<CommandEntry> table = offline_commands();
        CommandCall c{.command = command, .body = args, .context = {}, .respond = {}};
        c.context.offline_db = &store_;
        std::optional<CommandResult> r = testing::dispatch_and_wait(c, table);
        if (!r) return "<no reply>";
        // Two layers are unwrapped here: the optional says whether a reply came, the result
        // whether it succeeded. JSON text cannot begin with the letter e, so a successful reply is
        // never mistaken for an error.
        return *r ? (*r)->dump() : "error: " + r->error();
    }
};

TEST_F(OfflineCommandsTest, TheEightCommands) {
    struct Step {
        const char* command;
        Json args;
        std::string reply;
        std::vector<std::string> records;  // "shell.ipc" and "shell.offline" records of the call
    };
    // The zero duration is part of the compared text, so these expectations hold only while no
    // measured time passes during a call.
    auto ok = [](const char* cmd) { return std::string("DEBUG shell.ipc invoke_ok - {\"cmd\":\"") + cmd + "\",\"durationMs\":0}"; };
    // The message is pasted in unescaped, so it must not contain quotes or backslashes.
    auto failed = [](const char* cmd, const char* msg) {
        return std::string("ERROR shell.ipc invoke_failed QM-SHELL-IPC-001 {\"cmd\":\"") + cmd +
               "\",\"durationMs\":0,\"message\":\"" + msg + "\"}";
    };
    const std::string switched = "INFO shell.offline offline_user_switched - {\"hasActiveDb\":true}";
    // Order matters. Before a user is chosen, the status and library reads answer with empty
    // values while fetching telemetry fails. The library reply keeps only the third member of each
    // saved triple, as plain text: "x" is not JSON and still comes back. A limit of -1 is accepted
    // and returns the queued row. A null userId and an absent one both clear the user, and after
    // that marking an empty id list still succeeds.
    const Step steps[] = {
        {"offline_telemetry_queue_status", Json::object(), R"({"pending":0,"oldestPendingAgeMs":null})",
         {ok("offline_telemetry_queue_status")}},
        {"offline_get_pending_telemetry", {{"limit", 5}}, "error: No active offline user",
         {failed("offline_get_pending_telemetry", "No active offline user")}},
        {"offline_get_library", Json::object(), "[]", {ok("offline_get_library")}},
        {"offline_switch_user", {{"userId", "a/b"}}, "error: Invalid user id",
         {failed("offline_switch_user", "Invalid user id")}},
        {"offline_switch_user", {{"userId", "alice"}}, "null", {switched, ok("offline_switch_user")}},
        {"offline_set_library", {{"entriesJson", R"([["u1","g1","{\"t\":1}"],["u2","g2","x"]])"}}, "null",
         {"INFO shell.offline library_cache_saved - {\"durationMs\":0,\"rowCount\":2}", ok("offline_set_library")}},
        {"offline_get_library", Json::object(), R"(["{\"t\":1}","x"])", {ok("offline_get_library")}},
        {"offline_enqueue_telemetry", {{"eventType", "session_start"}, {"payloadJson", "{}"}}, "1",
         {"DEBUG shell.offline telemetry_enqueued - {\"eventType\":\"session_start\",\"oldestPendingAgeMs\":0,"
          "\"pendingDepth\":1,\"rowId\":1}",
          ok("offline_enqueue_telemetry")}},
        {"offline_get_pending_telemetry", {{"limit", -1}},
         R"([{"id":1,"eventType":"session_start","payloadJson":"{}","createdAt":1700000000000}])",
         {"DEBUG shell.offline telemetry_batch_fetched - {\"batchSize\":1,\"limit\":-1,\"oldestPendingAgeMs\":0,"
          "\"pendingDepth\":1}",
          ok("offline_get_pending_telemetry")}},
        {"offline_mark_telemetry_synced", {{"ids", {1}}}, "null",
         {"DEBUG shell.offline telemetry_marked_synced - {\"pendingDepth\":0,\"syncedCount\":1}",
          ok("offline_mark_telemetry_synced")}},
        {"offline_telemetry_queue_status", Json::object(), R"({"pending":0,"oldestPendingAgeMs":null})",
         {ok("offline_telemetry_queue_status")}},
        {"offline_switch_user", {{"userId", nullptr}}, "null",
         {"INFO shell.offline offline_user_cleared - -", ok("offline_switch_user")}},
        {"offline_switch_user", Json::object(), "null",
         {"INFO shell.offline offline_user_cleared - -", ok("offline_switch_user")}},
        {"offline_mark_telemetry_synced", {{"ids", Json::array()}}, "null", {ok("offline_mark_telemetry_synced")}},
    };
    for (const Step& s : steps) {
        // Several commands appear more than once, so the arguments are needed to tell which step
        // failed.
        SCOPED_TRACE(std::string(s.command) + " " + s.args.dump());
        mark_log();
        EXPECT_EQ(call(s.command, s.args), s.reply);
        EXPECT_EQ(records(), s.records);
        // Checked after failing steps too: the last invoke names the command even when its body
        // returned an error.
        EXPECT_EQ(diagnostics::current_last_invoke(), s.command);
    }
}

// The open play session as the page keeps it: null or the text with the time since its save.
TEST_F(OfflineCommandsTest, ThePlaySessionCommands) {
    // The starting value is arbitrary, because the reply carries only a difference. The clock
    // reads this variable by reference, so adding to it moves the time seen by the next call.
    std::int64_t monotonic = 40'000;
    // The boot id stays the same throughout, so saving and reading happen within one boot.
    platform::ScopedBootClock boot({.monotonic_ms = [&] { return monotonic; },
                                    .boot_id = []() -> Result<std::string> { return std::string("boot-a"); }});
    auto ok = [](const char* cmd) { return std::string("DEBUG shell.ipc invoke_ok - {\"cmd\":\"") + cmd + "\",\"durationMs\":0}"; };
    struct Step {
        const char* command;
        Json args;
        std::string reply;
        std::vector<std::string> records;
        std::int64_t then_ms = 0;  // the machine's clock moves on after the step
    };
    // Without a user, reading answers null but saving fails. Saving at 40,000 and reading at
    // 43,250 gives sinceSavedMs 3250. A null sessionJson clears the session; "again" is then saved
    // so that the call without the key has something to clear.
    const Step steps[] = {
        {"offline_get_play_session", Json::object(), "null", {ok("offline_get_play_session")}},
        {"offline_set_play_session", {{"sessionJson", "{}"}}, "error: No active offline user",
         {"ERROR shell.ipc invoke_failed QM-SHELL-IPC-001 {\"cmd\":\"offline_set_play_session\",\"durationMs\":0,"
          "\"message\":\"No active offline user\"}"}},
        {"offline_switch_user", {{"userId", "alice"}}, "null",
         {"INFO shell.offline offline_user_switched - {\"hasActiveDb\":true}", ok("offline_switch_user")}},
        {"offline_set_play_session", {{"sessionJson", R"({"id":"ps-1"})"}}, "null", {ok("offline_set_play_session")},
         3'250},
        {"offline_get_play_session", Json::object(), R"({"sessionJson":"{\"id\":\"ps-1\"}","sinceSavedMs":3250})",
         {ok("offline_get_play_session")}},
        {"offline_set_play_session", {{"sessionJson", nullptr}}, "null", {ok("offline_set_play_session")}},
        {"offline_get_play_session", Json::object(), "null", {ok("offline_get_play_session")}},
        {"offline_set_play_session", {{"sessionJson", "again"}}, "null", {ok("offline_set_play_session")}},
        {"offline_set_play_session", Json::object(), "null", {ok("offline_set_play_session")}},
        {"offline_get_play_session", Json::object(), "null", {ok("offline_get_play_session")}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.command) + " " + s.args.dump());
        mark_log();
        EXPECT_EQ(call(s.command, s.args), s.reply);
        EXPECT_EQ(records(), s.records);
        // Advanced after the checks, so the time passes between two calls and not inside one.
        monotonic += s.then_ms;
    }
}

// Each call has one argument missing or of the wrong type; 5.0 counts as wrong although it is a
// whole number, and one string among the ids spoils the list.
TEST_F(OfflineCommandsTest, BadArgumentsRunNothing) {
    const std::pair<const char*, Json> calls[] = {
        {"offline_set_library", Json::object()},
        {"offline_enqueue_telemetry", {{"eventType", "e"}}},
        {"offline_get_pending_telemetry", {{"limit", 5.0}}},
        {"offline_mark_telemetry_synced", {{"ids", {1, "2"}}}},
        {"offline_switch_user", {{"userId", 7}}},
        {"offline_set_play_session", {{"sessionJson", 7}}},
    };
    for (const auto& [command, args] : calls) {
        mark_log();
        const std::string reply = call(command, args);
        EXPECT_EQ(reply.rfind("error: ", 0), 0u) << command << " " << reply;
        // No user is active here, but that error does not contain the command's name, so this
        // check shows that the arguments were refused first.
        EXPECT_NE(reply.find(command), std::string::npos) << reply;
        // Not even invoke_failed is logged, unlike an error from the command's body: decoding
        // comes before the instrumented function.
        EXPECT_TRUE(records().empty()) << command;
    }
}

}  // namespace
}  // namespace quillmar::main_app
