// The game commands as the dispatcher calls them: argument decoding, replies, and the records
// that launching and the instrumentation write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "common/logging_test.hpp"
#include "common/fake_processes.hpp"
#include "main/dispatch.hpp"
#include "platform/opener.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"
#include "common/temp_dir.hpp"

namespace quillmar::main_app {
namespace {

namespace fs = std::filesystem;

// log_: the records of launching and of the instrumentation.
class GameCommands : public testing::LoggingTest {
protected:
    GameCommands() : LoggingTest({"shell.launch", "shell.ipc"}) {}
    ~GameCommands() override {
        for (std::uint32_t pid : started_) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    // event, level, code and context of each new record, without the varying durationMs.
    std::vector<Json> new_records() const { return log_.summaries(true); }

    CommandResult call(std::string_view name, const Json& body) {
        const CommandEntry* entry = find_command(name);
        if (!entry) return err("no such command");
        CommandArgs args{name, &body};
        CommandContext ctx;
        ctx.snapshot_cache = &cache_;
        return run_command(*entry, args, ctx);
    }

    process_snapshot::ProcessSnapshotCache cache_;
    std::vector<std::uint32_t> started_;
};

TEST_F(GameCommands, LaunchRecords) {
    testing::TempDir tmp;
    fs::path game = tmp.path() / "Studio" / "Title" / "bin" / "game.exe";
    fs::create_directories(game.parent_path());
    std::ofstream(game) << "#!/bin/sh\nexec sleep 60\n";
    ::chmod(game.c_str(), 0755);

    std::optional<std::string> opener_error;
    std::vector<std::string> opened;
    platform::ScopedOpener opener([&](const std::string& t) -> Status {
        opened.push_back(t);
        if (opener_error) return err(*opener_error);
        return ok_status();
    });

    const Json none = nullptr;
    auto started = [](const char* kind) { return Json::array({"launch_started", "INFO", "", {{"kind", kind}}}); };
    auto ok = Json::array({"invoke_ok", "DEBUG", "", {{"cmd", "launch_game"}}});
    auto failed = [](const std::string& m) {
        return Json::array({"invoke_failed", "ERROR", "QM-SHELL-IPC-001", {{"cmd", "launch_game"}, {"message", m}}});
    };
    struct Case {
        Json payload;
        std::optional<std::string> opener_error;
        std::optional<std::string> error;  // none: success
        std::vector<Json> records;         // a launch_completed record of kind local is checked below
    } cases[] = {
        {{{"kind", "steam"}, {"steam_app_id", 570}}, std::nullopt, std::nullopt,
         {started("steam"), Json::array({"launch_completed", "INFO", "", {{"kind", "steam"}, {"pid", nullptr}}}), ok}},
        {{{"kind", "steam"}, {"steam_app_id", 0}}, std::nullopt, "Invalid Steam App ID.",
         {started("steam"), failed("Invalid Steam App ID.")}},
        {{{"kind", "steam"}, {"steam_app_id", 570}}, "Launcher failed with exit status: 4", "Launcher failed with exit status: 4",
         {started("steam"), Json::array({"steam_uri_failed", "ERROR", "QM-SHELL-LAUNCH-001", {{"steamAppId", 570}}}),
          failed("Launcher failed with exit status: 4")}},
        {{{"kind", "uri"}, {"uri", "uplay://launch/635/0"}}, std::nullopt, std::nullopt,
         {started("uri"), Json::array({"launch_completed", "INFO", "", {{"kind", "uri"}, {"pid", nullptr}}}), ok}},
        {{{"kind", "uri"}, {"uri", "https://example.com"}}, std::nullopt, "Launch URI scheme not allowed: https",
         {started("uri"), failed("Launch URI scheme not allowed: https")}},
        {{{"kind", "uri"}, {"uri", "uplay://launch/635/0"}}, "spawn failed", "spawn failed",
         {started("uri"), Json::array({"uri_launch_failed", "ERROR", "QM-SHELL-LAUNCH-002", none}), failed("spawn failed")}},
        {{{"kind", "local"}, {"executable_path", "C:\\Games\\Studio\\Title\\bin\\missing.exe"}, {"working_dir", tmp.path().string()}},
         std::nullopt, "Executable not found: " + (tmp.path() / "C:\\Games\\Studio\\Title\\bin\\missing.exe").string(),
         {started("local"),
          Json::array({"local_spawn_failed", "ERROR", "QM-SHELL-LAUNCH-003", {{"executable", "\u2026/Title/bin/missing.exe"}}}),
          failed("Executable not found: " + (tmp.path() / "C:\\Games\\Studio\\Title\\bin\\missing.exe").string())}},
        {{{"kind", "local"}, {"executable_path", game.string()}}, std::nullopt, std::nullopt, {}},
    };
    for (Case& c : cases) {
        log_.mark();
        opener_error = c.opener_error;
        CommandResult r = call("launch_game", {{"payload", c.payload}});
        std::vector<Json> recs = new_records();
        if (c.error) {
            ASSERT_FALSE(r.ok()) << c.payload;
            EXPECT_EQ(r.error(), *c.error);
        } else {
            ASSERT_TRUE(r.ok()) << c.payload << ": " << r.error();
        }
        if (c.payload["kind"] == "local" && !c.error) {
            ASSERT_TRUE((*r)["pid"].is_number_unsigned()) << r->dump();
            std::uint32_t pid = (*r)["pid"].get<std::uint32_t>();
            started_.push_back(pid);
            c.records = {started("local"),
                         Json::array({"launch_completed", "INFO", "", {{"kind", "local"}, {"pid", pid}}}), ok};
        }
        EXPECT_EQ(Json(recs), Json(c.records)) << c.payload;
    }
    // End the game before its folder goes.
    for (std::uint32_t pid : started_) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

TEST_F(GameCommands, ArgumentErrorsRunNothing) {
    platform::ScopedOpener opener([](const std::string&) -> Status { ADD_FAILURE() << "opened"; return ok_status(); });
    struct Case {
        const char* command;
        const char* body;
        const char* error;
    } cases[] = {
        {"launch_game", R"({"payload":{"kind":"Steam","steam_app_id":570}})",
         "invalid args `payload` for command `launch_game`: unknown variant `Steam`, expected one of `steam`, `uri`, `local`"},
        {"launch_game", R"({"kind":"steam","steam_app_id":570})",
         "invalid args `payload` for command `launch_game`: command launch_game missing required key payload"},
        {"is_process_running", R"({"pid":-1})", nullptr},
        {"is_process_running", R"({"pid":4294967296})", nullptr},
        {"is_process_running", R"({"pid":1.5})", nullptr},
        {"is_process_running", R"({"pid":"12"})", nullptr},
        {"is_executable_path_running", R"({})",
         "invalid args `path` for command `is_executable_path_running`: command is_executable_path_running missing required key path"},
        {"check_local_play_session", R"({"rootPid":1,"knownExePaths":[],"knownPids":[1,"2"]})", nullptr},
        {"check_local_play_session", R"({"rootPid":1,"knownPids":[]})",
         "invalid args `knownExePaths` for command `check_local_play_session`: command check_local_play_session missing "
         "required key knownExePaths"},
    };
    for (const Case& c : cases) {
        CommandResult r = call(c.command, Json::parse(c.body));
        ASSERT_FALSE(r.ok()) << c.command << " " << c.body;
        if (c.error) {
            EXPECT_EQ(r.error(), c.error);
        } else {
            EXPECT_EQ(r.error().rfind("invalid args `", 0), 0u) << r.error();
        }
    }
    EXPECT_TRUE(new_records().empty());
    EXPECT_FALSE(cache_.last_full_refresh.has_value());
}

TEST_F(GameCommands, ProcessChecksReplyAndAreInstrumented) {
    testing::FakeProcesses procs;
    testing::FakeSteadyClock clock;
    procs.add(100, 1, "C:\\Games\\Game.exe");
    procs.add(101, 100, "C:\\Games\\Helper.exe");

    EXPECT_EQ(call("is_process_running", {{"pid", 100}})->dump(), "true");
    EXPECT_EQ(call("is_process_running", {{"pid", 0}})->dump(), "false");
    EXPECT_EQ(call("is_executable_path_running", {{"path", "c:/games/GAME.EXE"}})->dump(), "true");
    CommandResult empty = call("is_executable_path_running", {{"path", " \\\\?\\ "}});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "Empty executable path.");

    Json absent = {{"rootPid", 100}, {"knownExePaths", Json::array()}, {"knownPids", Json::array()}};
    Json null_watch = absent;
    null_watch["watchPath"] = nullptr;
    const std::string expected =
        R"({"running":true,"treeExePaths":["c:\\games\\game.exe","c:\\games\\helper.exe"],"treePids":[100,101]})";
    EXPECT_EQ(support::dump_json(*call("check_local_play_session", absent)), expected);
    EXPECT_EQ(support::dump_json(*call("check_local_play_session", null_watch)), expected);

    auto cmd = [](const char* name) { return Json::array({"invoke_ok", "DEBUG", "", {{"cmd", name}}}); };
    EXPECT_EQ(Json(new_records()),
              Json(std::vector<Json>{
                  cmd("is_process_running"), cmd("is_process_running"), cmd("is_executable_path_running"),
                  Json::array({"invoke_failed", "ERROR", "QM-SHELL-IPC-001",
                               {{"cmd", "is_executable_path_running"}, {"message", "Empty executable path."}}}),
                  cmd("check_local_play_session"), cmd("check_local_play_session")}));
    EXPECT_EQ(diagnostics::current_last_invoke(), "check_local_play_session");
}

}  // namespace
}  // namespace quillmar::main_app
