// Restart: the reply reaches the page before the loop ends, a failed arrangement keeps the
// program running, and the real waiter starts the program only after its parent has gone.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "common/fake_app.hpp"
#include "common/test_home.hpp"
#include "webview/gtk/process_restart.hpp"
#include "webview/process_control.hpp"

namespace quillmar::webview {
namespace {

using namespace std::chrono_literals;

// start_after_exit is replaced by a recorder, so nothing is launched. The test checks that it gets
// the configured program exactly once, that the page gets its null reply, and that the loop is
// then told to end with code 0.
TEST(ProcessPlugin, RestartAnswersThenEndsTheLoop) {
    std::vector<std::filesystem::path> started;
    auto control = std::make_shared<ProcessControl>();
    control->program = "/opt/quillmar/quillmar";
    control->start_after_exit = [&](const std::filesystem::path& p) {
        started.push_back(p);
        return ok_status();
    };
    quillmar::testing::FakeApp app({process_plugin(control)});
    auto r = app.call("plugin:process|restart", Json::object());
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_TRUE(r.json().is_null());
    EXPECT_EQ(started, std::vector<std::filesystem::path>{"/opt/quillmar/quillmar"});
    EXPECT_EQ(app.fake->exit_code, 0);
}

// The arrangement is made before the loop is told to end, so its error can still go back to the
// page as a 400 and the loop runs on.
TEST(ProcessPlugin, AFailedArrangementKeepsTheProgramRunning) {
    auto control = std::make_shared<ProcessControl>();
    control->program = "/opt/quillmar/quillmar";
    control->start_after_exit = [](const std::filesystem::path&) -> Status { return err("fork failed"); };
    quillmar::testing::FakeApp app({process_plugin(control)});
    auto r = app.call("plugin:process|restart", Json::object());
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.json(), "fork failed");
    EXPECT_FALSE(app.fake->exit_code);
}

// The codes come through unchanged: -1 and 255 stay distinct here, though a Unix exit status keeps
// just the low eight bits. Each code needs a new app because exit ends the loop, and a
// ProcessControl with nothing set is enough for this command.
TEST(ProcessPlugin, ExitAnswersThenEndsTheLoopWithTheGivenCode) {
    for (int code : {0, 3, -1, 255}) {
        quillmar::testing::FakeApp app({process_plugin(std::make_shared<ProcessControl>())});
        auto r = app.call("plugin:process|exit", Json{{"code", code}});
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_TRUE(r.json().is_null()) << r.body;
        EXPECT_EQ(app.fake->exit_code, code);
    }
}

TEST(ProcessPlugin, ExitWithoutAUsableCodeKeepsTheProgramRunning) {
    quillmar::testing::FakeApp app({process_plugin(std::make_shared<ProcessControl>())});
    // The last two values lie just outside 32 bits. Cut down instead of refused, 4294967296 (2 to
    // the 32nd) would become 0 and look like a normal exit, and -2147483649 would wrap to
    // 2147483647.
    for (const Json& args : {Json::object(), Json{{"code", nullptr}}, Json{{"code", "3"}}, Json{{"code", 1.5}},
                             Json{{"code", 4294967296}}, Json{{"code", -2147483649LL}}}) {
        auto r = app.call("plugin:process|exit", args);
        EXPECT_EQ(r.status, 400) << args.dump();
        EXPECT_EQ(r.json(), "invalid args `code` for command exit: expected a 32-bit integer") << args.dump();
    }
    // The app is shared by the cases above, so one accepted code among them would show here.
    EXPECT_FALSE(app.fake->exit_code);
    EXPECT_EQ(app.call("plugin:process|quit", Json::object()).json(), "Command quit not found");
}

// Three generations take part: this test, the forked child that asks for the start, and the waiter
// that outlives the child and runs the script.
TEST(ProcessRestart, StartsTheProgramOnceThisProcessHasEnded) {
    quillmar::testing::TempDir dir;
    const auto marker = dir / "started";
    // The script writes to a .tmp file and renames it, so the polling loop below never finds a
    // marker that is still half written.
    const auto program = dir / "stand-in";
    // Records how many arguments it got and whether its starter (the parent that asked) is gone.
    quillmar::testing::write_file(program, "#!/bin/sh\necho \"$#\" > '" + marker.string() + ".tmp'\nmv '" +
                                               marker.string() + ".tmp' '" + marker.string() + "'\n",
                                  true);
    const auto parent_marker = dir / "parent-ended";

    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        Status s = start_program_after_exit(program, 10s);
        // Linger a little: the program must not start while this process lives.
        ::usleep(300'000);
        // Written last, so once the child is reaped this file shows that it got through its wait.
        quillmar::testing::write_file(parent_marker, "x");
        ::_exit(s ? 0 : 1);
    }
    int status = 0;
    // This also reaps the child, so it is fully gone before the wait for the program begins.
    ASSERT_EQ(::waitpid(parent, &status, 0), parent);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::filesystem::exists(parent_marker));

    // The started program is not a child of this process, so it cannot be waited for with waitpid;
    // its marker file is polled for up to 10 s instead.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(std::filesystem::exists(marker));
    // The script echoes its argument count, so "0" and a newline mean that it was started with
    // none.
    EXPECT_EQ(quillmar::testing::read_file(marker), "0\n") << "started without this start's arguments";
}

// The expected name is that of the test binary, so renaming that target means changing it here as
// well.
TEST(ProcessRestart, CurrentProgramIsThisTestProgram) {
    auto p = current_program_path();
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p->filename(), "webview_tests");
}

}  // namespace
}  // namespace quillmar::webview
