#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/opener.hpp"
#include "common/temp_dir.hpp"
#include "common/thread_names.hpp"

namespace quillmar::platform {
namespace {

// Polls `done` every 20 ms for at most ten seconds.
template <class Done>
bool eventually(Done done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// A stand-in for xdg-open that records its arguments (NUL-separated), where its stdin and
// stdout point, and which descriptors it inherited; it exits with the status given. The opener
// returns while a handler may still run, so readers wait for the `done` marker; a failing
// stand-in exits at once, as the opener reports only a failure that comes quickly.
struct StandIn {
    testing::TempDir folder{"qm-opener"};
    std::filesystem::path dir = folder.path();
    std::filesystem::path program = dir / "fake-open";
    std::filesystem::path args_file = dir / "args";
    std::filesystem::path fds_file = dir / "fds";
    std::filesystem::path done_file = dir / "done";

    explicit StandIn(int exit_status) {
        std::filesystem::create_directories(dir);
        for (const auto& f : {args_file, fds_file, done_file}) std::filesystem::remove(f);
        const std::string quick_exit = exit_status == 0 ? "" : "exit " + std::to_string(exit_status) + "\n";
        testing::write_file(program, "#!/bin/sh\n"
                                     "printf '%s\\0' \"$@\" > '" + args_file.string() + "'\n" + quick_exit +
                                     "i=$(readlink /proc/$$/fd/0); o=$(readlink /proc/$$/fd/1); l=$(ls /proc/$$/fd)\n"
                                     "printf '%s\\n%s\\n%s\\n' \"$i\" \"$o\" \"$l\" > '" + fds_file.string() + "'\n"
                                     ": > '" + done_file.string() + "'\n");
        ::chmod(program.c_str(), 0755);
    }

    // Waits for a successful stand-in to finish, then clears the marker for its next run.
    bool finished() const {
        if (!eventually([&] { return std::filesystem::exists(done_file); })) return false;
        std::filesystem::remove(done_file);
        return true;
    }

    std::vector<std::string> args() const {
        std::vector<std::string> out;
        std::string all = testing::read_file(args_file);
        for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1) {
            out.push_back(all.substr(start, end - start));
        }
        return out;
    }
};

TEST(Opener, TargetArrivesAsExactlyOneArgument) {
    StandIn fake(0);
    for (std::string target : {
             "https://example.com/a b?x=\"1\"&y='2'",
             "https://example.com/?q=a&b=c|d;e>f<g",
             "https://example.com/$(touch /tmp/qm-pwned)`id`%PATH%^&calc",
             "https://example.com/line\nbreak\r\n and tab\t",
             "https://example.com/ leading and trailing ",
             "http://",
         }) {
        ASSERT_TRUE(open_with_program(fake.program, target).ok()) << target;
        ASSERT_TRUE(fake.finished()) << target;
        EXPECT_EQ(fake.args(), std::vector<std::string>{target});
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/qm-pwned"));
}

TEST(Opener, ChildGetsNullStdioAndNoneOfOurDescriptors) {
    StandIn fake(0);
    // Deliberately without O_CLOEXEC, at a number the shell will not pick for itself.
    const int opened = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(opened, 0);
    const int leaked = ::dup2(opened, 57);
    ::close(opened);
    ASSERT_EQ(leaked, 57);
    ASSERT_TRUE(open_with_program(fake.program, "https://example.com").ok());
    ASSERT_TRUE(fake.finished());
    ::close(leaked);
    std::istringstream in(testing::read_file(fake.fds_file));
    std::string stdin_target, stdout_target;
    std::getline(in, stdin_target);
    std::getline(in, stdout_target);
    EXPECT_EQ(stdin_target, "/dev/null");
    EXPECT_EQ(stdout_target, "/dev/null");
    for (std::string fd; in >> fd;) {
        EXPECT_NE(fd, std::to_string(leaked)) << "the handler inherited a descriptor of ours";
    }
}

TEST(Opener, FailuresCarryAClearText) {
    StandIn fake(3);
    Status s = open_with_program(fake.program, "https://example.com/\"x\"\n");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Launcher \"" + fake.program.string() +
                             "\" \"https://example.com/\\\"x\\\"\\n\" failed with exit status: 3");

    Status missing = open_with_program((fake.dir / "no-such-program").string(), "https://example.com");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");

    // Cut at the NUL the handler would open another target than the one that was checked.
    std::filesystem::remove(fake.args_file);
    Status nul = open_with_program(fake.program, std::string("https://example.com/\0--help", 28));
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.error(), "nul byte found in provided data");
    EXPECT_FALSE(std::filesystem::exists(fake.args_file));
}

// Without a desktop environment xdg-open runs the handler in the foreground: the call must come
// back while the handler still runs, and the handler is reaped once it ends.
TEST(Opener, ReturnsWhileALongHandlerRunsAndReapsItLater) {
    testing::TempDir folder{"qm-opener"};
    const std::filesystem::path dir = folder.path();
    std::filesystem::create_directories(dir);
    const auto program = dir / "long-open", release = dir / "release", done = dir / "done", pid_file = dir / "pid";
    for (const auto& f : {release, done, pid_file}) std::filesystem::remove(f);
    testing::write_file(program, "#!/bin/sh\n"
                                 "echo $$ > '" + pid_file.string() + "'\n"
                                 "i=0; while [ ! -e '" + release.string() + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                 "touch '" + done.string() + "'\n");
    ::chmod(program.c_str(), 0755);

    ASSERT_TRUE(open_with_program(program, "steam://rungameid/570").ok());
    EXPECT_FALSE(std::filesystem::exists(done)) << "the call waited for the handler to end";
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(pid_file); }));
    EXPECT_TRUE(eventually([] { return testing::has_thread_named("qm-open-reap"); }))
        << "the thread that reaps the handler has no name";
    testing::write_file(release, "");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(done); }));
    const std::string pid = [&] {
        std::ifstream in(pid_file);
        std::string p;
        in >> p;
        return p;
    }();
    ASSERT_FALSE(pid.empty());
    // A zombie keeps its /proc entry until it is waited for.
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists("/proc/" + pid); })) << "handler not reaped";
}

TEST(Opener, ScopedOpenerReplacesTheBackendAndRestoresIt) {
    std::vector<std::string> seen;
    {
        ScopedOpener outer([&](const std::string& t) { seen.push_back("outer:" + t); return Status{}; });
        {
            ScopedOpener inner([&](const std::string& t) { seen.push_back("inner:" + t); return Status{}; });
            ASSERT_TRUE(open_with_default_handler("a").ok());
        }
        ASSERT_TRUE(open_with_default_handler("b").ok());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"inner:a", "outer:b"}));
}

}  // namespace
}  // namespace quillmar::platform
