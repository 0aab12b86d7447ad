// The game commands as the dispatcher calls them: argument decoding, replies, and the records
// that launching and the instrumentation write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "commands/launch/launch_game.hpp"
#include "common/fake_app.hpp"
#include "common/logging_test.hpp"
#include "common/start_fake_app.hpp"
#include "common/fake_processes.hpp"
#include "main/assembly.hpp"
#include "main/dispatch.hpp"
#include "main/local_launch_consent.hpp"
#include "platform/launch_group.hpp"
#include "platform/user_sealer.hpp"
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
    // Runs also when an assertion has left the test early, so a game that sleeps for 60 seconds
    // does not outlast it. For that, a pid has to be put into started_ as soon as it is known.
    ~GameCommands() override {
        for (std::uint32_t pid : started_) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    // event, level, code and context of each new record, without the varying durationMs.
    std::vector<Json> new_records() const { return log_.summaries(true); }

    // Runs the entry with the snapshot cache as its managed state and without an offline store.
    // The cache is a member, so calls within one test share it and a test can look at it
    // afterwards.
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

// Launches by store id, by URI and by path, and compares the complete list of records of each
// launch. They come in the order launch_started, then launch_completed or the failure of that kind
// of launch, then the outcome of the command. A request refused before anything is attempted, such
// as app id 0 or an https URI, has no failure record of its own between the two.
TEST_F(GameCommands, LaunchRecords) {
    testing::TempDir tmp;
    fs::path game = tmp.path() / "Studio" / "Title" / "bin" / "game.exe";
    fs::create_directories(game.parent_path());
    // exec replaces the shell by sleep under the same pid, so killing the reported pid ends the
    // program and leaves no child behind.
    std::ofstream(game) << "#!/bin/sh\nexec sleep 60\n";
    ::chmod(game.c_str(), 0755);

    // Set from each row before its call; the fake opener reads it by reference and fails with that
    // text.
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
    // In the row with missing.exe the path has no leading slash, so on this platform it is
    // relative and is joined to working_dir; the error shows the joined path. The log shows less
    // of it: of C:\Games\Studio\Title\bin\missing.exe the last three parts remain behind an
    // ellipsis, as Title/bin/missing.exe.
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
    // Confirmed on this device before: the game starts without a question.
    ASSERT_TRUE(commands::launch::remember_confirmed(sealed_launch_confirmations(), {game.string(), std::nullopt, {}}).ok());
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
        // The pid is known only after the launch, so the expected records of this row are filled
        // in here; that is why the loop takes its rows by non-const reference.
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

// Without its keeper (a build or an install that lacks it, or a keeper that ends without a word)
// a game still starts, alone: it is followed as far as its own tree reaches, and the log says why.
TEST_F(GameCommands, WithoutTheKeeperOfItsGroupAGameStartsAloneAndTheLogSaysWhy) {
    testing::TempDir tmp;
    const fs::path game = tmp.path() / "game.sh";
    std::ofstream(game) << "#!/bin/sh\nexec sleep 60\n";
    ::chmod(game.c_str(), 0755);
    ASSERT_TRUE(commands::launch::remember_confirmed(sealed_launch_confirmations(), {game.string(), std::nullopt, {}}).ok());
    // Two ways to be without a keeper: the first path does not exist, so starting it fails with
    // error 2, while /bin/true starts but exits at once without reporting anything. The reason in
    // the log tells them apart.
    const struct {
        fs::path keeper;
        const char* reason;
    } keepers[] = {
        {tmp.path() / "no-keeper", "the keeper could not be started: No such file or directory (os error 2)"},
        {"/bin/true", "the keeper ended without starting the program"},
    };
    for (const auto& k : keepers) {
        SCOPED_TRACE(k.keeper);
        platform::ScopedLaunchGroupKeeper keeper({k.keeper});
        log_.mark();
        CommandResult r = call("launch_game", {{"payload", {{"kind", "local"}, {"executable_path", game.string()}}}});
        ASSERT_TRUE(r.ok()) << r.error();
        const std::uint32_t pid = (*r)["pid"].get<std::uint32_t>();
        started_.push_back(pid);
        // The warning stands between start and completion, and the call still ends in invoke_ok:
        // lacking the group does not fail a launch.
        EXPECT_EQ(Json(new_records()),
                  Json(std::vector<Json>{
                      Json::array({"launch_started", "INFO", "", {{"kind", "local"}}}),
                      Json::array({"launch_group_unavailable", "WARN", "QM-SHELL-LAUNCH-004", {{"reason", k.reason}}}),
                      Json::array({"launch_completed", "INFO", "", {{"kind", "local"}, {"pid", pid}}}),
                      Json::array({"invoke_ok", "DEBUG", "", {{"cmd", "launch_game"}}})}));
        // The root pid is all there is to go by, with no known paths or pids, so `running` has to
        // be found from the process itself. watchPath may be left out.
        Json poll = {{"rootPid", pid}, {"knownExePaths", Json::array()}, {"knownPids", Json::array()}};
        CommandResult status = call("check_local_play_session", poll);
        ASSERT_TRUE(status.ok()) << status.error();
        EXPECT_EQ((*status)["running"], true);
        EXPECT_EQ((*status)["treePids"].front(), pid);
    }
}

// A program that the library names but nobody confirmed on this device: without a window to
// ask in, the launch fails and nothing starts.
TEST_F(GameCommands, UnconfirmedLocalProgramNeverStarts) {
    testing::TempDir tmp;
    const fs::path marker = tmp.path() / "ran";
    const fs::path game = tmp.path() / "game.sh";
    std::ofstream(game) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
    ::chmod(game.c_str(), 0755);

    log_.mark();
    CommandResult r = call("launch_game", {{"payload", {{"kind", "local"}, {"executable_path", game.string()}}}});
    ASSERT_FALSE(r.ok()) << r->dump();
    EXPECT_EQ(r.error(), "Launch cancelled: could not ask to confirm this program on this device (the application is not running).");
    // A program started by mistake would need a moment to write its file; without the pause, the
    // file's absence would say little.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(marker)) << "the program ran";
    // With nobody to ask, the refusal is logged as local_spawn_failed. A user's own no is recorded
    // differently, as ADeclinedLaunchIsToldAndLoggedAsACancel shows.
    EXPECT_EQ(Json(new_records()),
              Json(std::vector<Json>{
                  Json::array({"launch_started", "INFO", "", {{"kind", "local"}}}),
                  Json::array({"local_spawn_failed", "ERROR", "QM-SHELL-LAUNCH-003", {{"executable", commands::launch::shorten_path_for_log(game.string())}}}),
                  Json::array({"invoke_failed", "ERROR", "QM-SHELL-IPC-001", {{"cmd", "launch_game"}, {"message", r.error()}}})}));
}

// The page's call of launch_game on an app whose window "main" the user answers in: the call
// waits, off the main thread, for the shell's own dialog.
class LaunchInApp : public GameCommands {
protected:
    // Builds the app with the real command handler over a fake backend. The permission check lets
    // each call through, so a refusal in these tests comes from the launch itself. The game
    // appends its pid to a file and then becomes sleep under that same pid, so the file counts the
    // runs and its numbers can be compared with the replies. Its folder has a space in the name,
    // which must survive as part of one path.
    void SetUp() override {
        GameCommands::SetUp();
        webview::AppBuilder b;
        b.invoke_handler(invoke_from_framework);
        webview::AppConfig config = testing::bridged_main_config("com.quillmar.test");
        config.permission_check = [](const webview::CallOrigin&) { return true; };
        testing::start_fake_app(b, std::move(config), *fake_, app_);
        marker_ = tmp_.path() / "runs";
        game_ = tmp_.path() / "My Game" / "start.sh";
        fs::create_directories(game_.parent_path());
        std::ofstream(game_) << "#!/bin/sh\necho \"$$\" >> '" << marker_.string() << "'\nexec sleep 60\n";
        ::chmod(game_.c_str(), 0755);
    }

    // Starts the page's call without waiting for it; the reply object is filled in later, while
    // the main loop is played. The default arguments are two words, which the launch splits into
    // --level and 1.
    std::shared_ptr<webview::FakeBackend::Reply> play(const std::string& args = "--level 1") {
        Json body = {{"payload", {{"kind", "local"}, {"executable_path", game_.string()}, {"launch_args", args}}}};
        return fake_->start_call("main", testing::kOrigin, "launch_game", support::dump_json(body), "application/json");
    }
    // Plays the main loop until the reply is in, or `limit` has passed.
    bool replied(const std::shared_ptr<webview::FakeBackend::Reply>& reply, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        // A status of 0 means that there is no reply yet. drain plays the work queued for the main
        // thread, which the waiting call depends on for its dialog. With a short limit the
        // function serves the other way round: returning false shows that the call is still
        // waiting.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (reply->status == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            fake_->drain();
        }
        return reply->status != 0;
    }
    // Gives up after 1000 waits of 10 ms, about ten seconds. It does not play the main loop, so it
    // suits conditions that another process brings about, such as the game writing its file.
    bool wait_until(const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
    // The pids the game wrote, one a run.
    std::vector<std::uint32_t> runs() {
        // Stays empty while the file does not exist. Each call also adds the pids it finds to
        // started_, so that they are killed with the fixture; a pid may be there more than once.
        std::vector<std::uint32_t> out;
        std::ifstream in(marker_);
        for (std::uint32_t pid; in >> pid;) out.push_back(pid);
        for (std::uint32_t pid : out) started_.push_back(pid);
        return out;
    }

    testing::TempDir tmp_;
    fs::path marker_;
    fs::path game_;
    // Members are destroyed in reverse order, so app_ goes before this reference to its backend is
    // dropped.
    std::shared_ptr<webview::FakeBackend> fake_ = std::make_shared<webview::FakeBackend>();
    std::unique_ptr<webview::App> app_;
};

TEST_F(LaunchInApp, RunsOnlyWhatTheUserConfirmedInTheShellsDialogAndKeepsItSealed) {
    // The call waits while the question is open; nothing runs meanwhile.
    auto first = play();
    EXPECT_FALSE(replied(first, std::chrono::milliseconds(300)));
    // The dialog was put up while `replied` played the main loop, and it stays open because no
    // answer has been set.
    ASSERT_EQ(fake_->dialogs.size(), 1u);
    EXPECT_EQ(fake_->ops.back(), "ask main Confirm launch");
    // Each argument stands in quotes on a line of its own, so the user sees where one ends and the
    // next begins; a missing working folder is spelled out.
    EXPECT_EQ(fake_->dialogs[0].details, "Program:\n  \"" + game_.string() + "\"\nArguments (2):\n  \"--level\"\n  \"1\"\n"
                                         "Working folder: none (the program starts in Quillmar's folder)");

    // A second launch meanwhile is not asked on top of the first.
    auto meanwhile = play("--level 2");
    ASSERT_TRUE(replied(meanwhile));
    EXPECT_EQ(meanwhile->status, 400);
    // This reply is a plain string, unlike that of a declined launch below, which is an object
    // with a message.
    EXPECT_EQ(meanwhile->json(), "Launch cancelled: could not ask to confirm this program on this device (another launch is "
                                 "waiting for your confirmation).");
    EXPECT_EQ(fake_->dialogs.size(), 1u);

    // No: the page gets the reason, and nothing ran.
    ASSERT_TRUE(fake_->answer_dialog(false));
    ASSERT_TRUE(replied(first));
    EXPECT_EQ(first->status, 400);
    EXPECT_EQ(first->json()["message"], "Launch cancelled: this program was not confirmed on this device.");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(runs().empty());
    // A no is not remembered: no file is written, and the next launch asks again.
    EXPECT_FALSE(fs::exists(home_.secrets() / "local_launches_v1.bin"));

    // Yes: it runs, and the page gets its pid.
    fake_->dialog_answer = true;
    // With an answer set beforehand the fake answers the dialog itself, so the test has nothing to
    // do while the call runs.
    auto second = play();
    ASSERT_TRUE(replied(second));
    ASSERT_EQ(second->status, 200) << second->body;
    const std::uint32_t pid = second->json()["pid"].get<std::uint32_t>();
    started_.push_back(pid);
    // The reply can arrive before the script has written its line. The two pids then agree because
    // exec keeps the one that the script was started with.
    ASSERT_TRUE(wait_until([&] { return runs().size() == 1; }));
    EXPECT_EQ(runs(), std::vector<std::uint32_t>{pid});
    EXPECT_EQ(fake_->dialogs.size(), 2u);

    // Remembered in a sealed file of this user: the program cannot be read from it.
    const fs::path file = home_.secrets() / "local_launches_v1.bin";
    const std::string sealed = testing::read_file(file);
    EXPECT_EQ(sealed.find("start.sh"), std::string::npos);
    Result<std::string> plain = platform::unseal_for_user(sealed);
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_NE(plain->find(game_.string()), std::string::npos);

    // The same command line again: no question.
    fake_->dialog_answer.reset();
    // No answer is set now, so a question would leave this call waiting until the limit of
    // `replied`. The two dialogs so far, from the first and the second launch, must stay two.
    auto third = play();
    ASSERT_TRUE(replied(third));
    ASSERT_EQ(third->status, 200) << third->body;
    started_.push_back(third->json()["pid"].get<std::uint32_t>());
    EXPECT_EQ(fake_->dialogs.size(), 2u);

    // A damaged file confirms nothing: the user is asked again rather than the game launched.
    std::string damaged = sealed;
    // One flipped bit in the middle is enough: the file no longer counts as a confirmation, so the
    // call waits behind a third dialog.
    damaged[damaged.size() / 2] ^= 0x20;
    testing::write_file(file, damaged);
    auto fourth = play();
    EXPECT_FALSE(replied(fourth, std::chrono::milliseconds(300)));
    EXPECT_EQ(fake_->dialogs.size(), 3u);
    ASSERT_TRUE(fake_->answer_dialog(false));
    ASSERT_TRUE(replied(fourth));
    EXPECT_EQ(fourth->status, 400);
    // The second and the third launch ran; the first and the fourth were declined, and the one
    // made meanwhile was turned away.
    EXPECT_EQ(runs().size(), 2u);
}

// A launch the user declined is no failure: the page can tell it from one, and the log has a
// record of the decline instead of a failed start.
TEST_F(LaunchInApp, ADeclinedLaunchIsToldAndLoggedAsACancel) {
    log_.mark();
    auto declined = play();
    // The wait also lets the dialog appear: it has to be open before answer_dialog can answer it.
    EXPECT_FALSE(replied(declined, std::chrono::milliseconds(300)));
    ASSERT_TRUE(fake_->answer_dialog(false));
    ASSERT_TRUE(replied(declined));
    EXPECT_EQ(declined->status, 400);
    const std::string text = "Launch cancelled: this program was not confirmed on this device.";
    EXPECT_EQ(declined->json(), (Json{{"kind", "cancelled"}, {"message", text}}));
    // A cancel has its own outcome, invoke_cancelled at level INFO, and neither local_spawn_failed
    // nor invoke_failed is written.
    EXPECT_EQ(Json(new_records()),
              Json(std::vector<Json>{
                  Json::array({"launch_started", "INFO", "", {{"kind", "local"}}}),
                  Json::array({"local_launch_declined", "INFO", "",
                               {{"executable", commands::launch::shorten_path_for_log(game_.string())}}}),
                  Json::array({"invoke_cancelled", "INFO", "", {{"cmd", "launch_game"}, {"message", text}}})}));
}

TEST_F(LaunchInApp, TheQuestionNeedsTheMainWindow) {
    // Waits on a thread of its own, as the command does, while this thread plays the main loop.
    auto ask = [this](webview::App* app) {
        auto answer = std::async(std::launch::async, [app] {
            return ask_over_main_window(app, commands::launch::launch_confirm_dialog({"/x", std::nullopt, {}}));
        });
        while (answer.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) fake_->drain();
        return answer.get();
    };
    Result<bool> no_app = ask(nullptr);
    ASSERT_FALSE(no_app.ok());
    EXPECT_EQ(no_app.error(), "the application is not running");
    // Closing the window leaves the app object in place, so the second failure is a different one:
    // there is an app, but no window to ask over.
    fake_->user_closes("main");
    Result<bool> no_window = ask(app_.get());
    ASSERT_FALSE(no_window.ok());
    EXPECT_EQ(no_window.error(), "window main not found");
    EXPECT_TRUE(fake_->dialogs.empty());
}

TEST_F(GameCommands, ArgumentErrorsRunNothing) {
    // Any use of the opener is itself a failure of this test.
    platform::ScopedOpener opener([](const std::string&) -> Status { ADD_FAILURE() << "opened"; return ok_status(); });
    // Rows without `error` check just the "invalid args" beginning and leave the reader's reason
    // open.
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
    // The process checks in the rows did not get as far as a snapshot, since a full refresh would
    // have left its time here.
    EXPECT_FALSE(cache_.last_full_refresh.has_value());
}

TEST_F(GameCommands, ProcessChecksReplyAndAreInstrumented) {
    testing::FakeProcesses procs;
    testing::FakeSteadyClock clock;
    // Process 101 has 100 as its parent, so the two form one tree with 100 at its root.
    procs.add(100, 1, "C:\\Games\\Game.exe");
    procs.add(101, 100, "C:\\Games\\Helper.exe");

    EXPECT_EQ(call("is_process_running", {{"pid", 100}})->dump(), "true");
    EXPECT_EQ(call("is_process_running", {{"pid", 0}})->dump(), "false");
    // Matching ignores case and the kind of slash, so this finds C:\Games\Game.exe.
    EXPECT_EQ(call("is_executable_path_running", {{"path", "c:/games/GAME.EXE"}})->dump(), "true");
    CommandResult empty = call("is_executable_path_running", {{"path", " \\\\?\\ "}});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "Empty executable path.");

    Json absent = {{"rootPid", 100}, {"knownExePaths", Json::array()}, {"knownPids", Json::array()}};
    // Leaving watchPath out and sending it as null must give the same reply.
    Json null_watch = absent;
    null_watch["watchPath"] = nullptr;
    // Paths come back in lower case with backslashes, the root before its child.
    const std::string expected =
        R"({"running":true,"treeExePaths":["c:\\games\\game.exe","c:\\games\\helper.exe"],"treePids":[100,101]})";
    EXPECT_EQ(support::dump_json(*call("check_local_play_session", absent)), expected);
    EXPECT_EQ(support::dump_json(*call("check_local_play_session", null_watch)), expected);

    auto cmd = [](const char* name) { return Json::array({"invoke_ok", "DEBUG", "", {{"cmd", name}}}); };
    // Six calls, six records: an answer of false still counts as invoke_ok, while the empty path
    // is an invoke_failed.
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
