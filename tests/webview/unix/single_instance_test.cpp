/*
 * Tests the single-instance guard at three levels: the encoding of a hand-over, guards taken
 * inside this process, and real processes running the helper program. The first guard for a folder
 * and identifier holds a lock file and listens on a socket beside it; a later one sends its
 * arguments and working folder there and waits for an acknowledgement. Some tests play one side by
 * hand with raw sockets to show what a stranger, a slow peer or a stuck first instance causes.
 * Each test that touches the disk has its own temporary folder, so locks and sockets do not mix.
 */
#include "webview/unix/single_instance.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "common/temp_dir.hpp"
#include "common/test_home.hpp"
#include "common/child_process.hpp"
#include "platform/linux/posix_fd.hpp"

namespace quillmar::webview {
namespace {

namespace fs = std::filesystem;
using quillmar::testing::ChildProcess;

// The helper prints its role as its first line, then one line for each hand-over; the process
// tests below compare these lines word for word.
const std::string kHelper = std::string(QM_TEST_BIN_DIR) + "/webview_instance_helper";

TEST(SingleInstanceWire, RoundTripsAnyBytesAndRejectsDamage) {
    // The third argument holds a zero byte, so its length of 3 is given explicitly; without it the
    // string would end after the first byte. The empty argument must survive as well.
    SecondInstance s{{"/usr/bin/q", "", std::string("\xff\x00z", 3), "quillmar://x?y=1"}, "/home/u"};
    auto wire = encode_second_instance(s);
    auto back = decode_second_instance(wire);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->argv, s.argv);
    EXPECT_EQ(back->cwd, s.cwd);
    // Nothing at all, less than a 4-byte count, and a message that lacks just its last byte.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, wire.size() - 1}) {
        EXPECT_FALSE(decode_second_instance(std::string_view(wire).substr(0, cut)).ok()) << cut;
    }
    EXPECT_FALSE(decode_second_instance(wire + "x").ok());
    // Read as little-endian, these bytes are 2147483647 with no data behind them; the decoder must
    // refuse that.
    EXPECT_FALSE(decode_second_instance(std::string("\xff\xff\xff\x7f", 4)).ok());  // a huge count
}

// Collects hand-overs, which arrive on another thread while the test runs, hence the lock. The
// callback holds a pointer to the collector, so it must be declared before the guard that uses it.
// Tests read `got` without the lock, but only after a locked size check has seen the one entry
// they expect.
struct Collector {
    std::mutex mu;
    std::vector<SecondInstance> got;
    std::function<void(SecondInstance)> fn() {
        return [this](SecondInstance s) {
            std::lock_guard l(mu);
            got.push_back(std::move(s));
        };
    }
    std::size_t size() {
        std::lock_guard l(mu);
        return got.size();
    }
    // The acknowledgement a second start waits for precedes the callback: give the callback 2 s.
    std::size_t size_once_called() {
        // Returns at the first entry and gives 0 when the time is up, so a lost hand-over fails
        // the test instead of hanging it.
        for (int i = 0; i < 200 && size() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return size();
    }
};

// Both guards live in one process. That works because a flock lock belongs to the open file, not
// to the process, so the second open is turned away as another program's would be.
TEST(SingleInstance, SecondGuardHandsItsCommandLineToTheFirst) {
    quillmar::testing::TempDir dir{"qm-si"};
    Collector c;
    auto first = SingleInstanceGuard::acquire(dir.path(), "com.test.app", {{"a"}, "/"}, c.fn());
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ((*first)->role(), InstanceRole::primary);
    struct stat st{};
    ASSERT_EQ(::stat((*first)->socket_path().c_str(), &st), 0);
    // The socket may be used by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto second = SingleInstanceGuard::acquire(dir.path(), "com.test.app", {{"/bin/q", "quillmar://a"}, "/w"}, nullptr);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ((*second)->role(), InstanceRole::handed_over);
    ASSERT_EQ(c.size_once_called(), 1u);
    EXPECT_EQ(c.got[0].argv, (std::vector<std::string>{"/bin/q", "quillmar://a"}));
    EXPECT_EQ(c.got[0].cwd, "/w");

    // Another identifier is another application.
    auto other = SingleInstanceGuard::acquire(dir.path(), "com.test.other", {{"b"}, "/"}, nullptr);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ((*other)->role(), InstanceRole::primary);
}

// With may_hand_over false, a claim that comes second gets an error instead of the handed_over
// role. The count of 1 at the end, with the third start's arguments, shows that the refused second
// claim sent nothing.
TEST(SingleInstance, AFirstOnlyClaimNeverHandsOver) {
    quillmar::testing::TempDir dir{"qm-si"};
    Collector c;
    auto first = SingleInstanceGuard::acquire(dir.path(), "com.test.app", {{"a"}, "/"}, c.fn(), /*may_hand_over=*/false);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ((*first)->role(), InstanceRole::primary);

    auto second = SingleInstanceGuard::acquire(dir.path(), "com.test.app", {{"/bin/q", "quillmar://a"}, "/w"}, nullptr, false);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "another instance is running");
    // A first-only claimant still hears starts that may hand over.
    auto third = SingleInstanceGuard::acquire(dir.path(), "com.test.app", {{"/bin/q", "quillmar:/x/"}, "/w"}, nullptr);
    ASSERT_TRUE(third.ok()) << third.error();
    EXPECT_EQ((*third)->role(), InstanceRole::handed_over);
    ASSERT_EQ(c.size_once_called(), 1u);
    EXPECT_EQ(c.got[0].argv, (std::vector<std::string>{"/bin/q", "quillmar:/x/"}));
}

// Error 20 is ENOTDIR on Linux: a folder cannot lie below a plain file.
TEST(SingleInstance, ReportsAnUnusableFolder) {
    quillmar::testing::TempDir dir{"qm-si"};
    fs::path file = dir.path() / "file";
    { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
    auto r = SingleInstanceGuard::acquire(file / "sub", "id", {}, nullptr);  // a path under a file
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("(os error 20)"), std::string::npos) << r.error();
    // 120 characters alone exceed the 108 bytes that sun_path has on Linux, so no socket could be
    // bound there.
    auto long_dir = dir.path() / std::string(120, 'd');
    r = SingleInstanceGuard::acquire(long_dir, "id", {}, nullptr);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("too long"), std::string::npos) << r.error();
}

// The child takes user 65534 and sends a well-formed hand-over. Its exit code tells how far it
// got: 3 could not change user, 4 could not connect, 5 was acknowledged, 0 was turned away as it
// should be.
TEST(SingleInstance, IgnoresAPeerOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    quillmar::testing::TempDir dir{"qm-si"};
    Collector c;
    auto first = SingleInstanceGuard::acquire(dir.path(), "id", {}, c.fn());
    ASSERT_TRUE(first.ok());
    // Open the folder and the socket to everyone, so only the peer check stands in the way.
    ::chmod(dir.path().c_str(), 0755);
    ::chmod((*first)->socket_path().c_str(), 0666);
    const std::string path = (*first)->socket_path().string();
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group has to change first: once the user is no longer root, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::_exit(4);
        std::string msg = encode_second_instance({{"evil"}, "/"});
        // A frame is the length as four bytes in native order, then the message. It is kept
        // correct so that a refusal cannot come from a damaged frame.
        std::uint32_t n = static_cast<std::uint32_t>(msg.size());
        std::string frame(reinterpret_cast<char*>(&n), 4);
        frame += msg;
        (void)!::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        // A closed connection reads as 0 and a reset one as -1; both count as no acknowledgement.
        char ack = 0;
        ::_exit(::read(fd, &ack, 1) == 1 ? 5 : 0);  // no acknowledgement for a stranger
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(c.size(), 0u);
}

// Waiting for "primary" before starting the second process settles which is first. The second runs
// in /tmp, and "two words" must arrive as one argument, not split at the space.
TEST(SingleInstanceProcesses, SecondProcessHandsOverAndEnds) {
    quillmar::testing::TempDir dir{"qm-si"};
    ChildProcess first({kHelper, dir.path().string(), "app.id", "/bin/q"});
    ASSERT_EQ(first.read_line(), "primary");
    ChildProcess second({kHelper, dir.path().string(), "app.id", "/bin/q", "quillmar://join/42", "two words"}, "/tmp");
    EXPECT_EQ(second.read_line(), "handed-over");
    auto st = second.wait();
    ASSERT_TRUE(st);
    EXPECT_TRUE(WIFEXITED(*st) && WEXITSTATUS(*st) == 0);
    EXPECT_EQ(first.read_line(), "/bin/q|quillmar://join/42|two words @/tmp");
}

// SIGKILL leaves no chance to clean up, so the socket file stays while the kernel drops the lock.
// The lock, not the file, decides who is first.
TEST(SingleInstanceProcesses, SocketLeftByAKilledFirstProcessIsStale) {
    quillmar::testing::TempDir dir{"qm-si"};
    {
        ChildProcess first({kHelper, dir.path().string(), "app.id"});
        ASSERT_EQ(first.read_line(), "primary");
        first.kill(SIGKILL);
        // Reaping the process makes sure its lock is released before the next one starts.
        ASSERT_TRUE(first.wait());
    }
    ASSERT_TRUE(fs::exists(dir.path() / "app.id.sock"));  // left behind
    ChildProcess next({kHelper, dir.path().string(), "app.id"});
    ASSERT_EQ(next.read_line(), "primary");
    // A further hand-over proves that the new first process replaced the stale socket with one
    // that works.
    ChildProcess after({kHelper, dir.path().string(), "app.id", "x"});
    EXPECT_EQ(after.read_line(), "handed-over");
    EXPECT_EQ(next.read_line(), "x @" + fs::current_path().string());
}

// The five start without waiting for each other. `kids` keeps them until the counts are done,
// since a first process that ended early would let another become primary.
TEST(SingleInstanceProcesses, SimultaneousStartsYieldOnePrimary) {
    quillmar::testing::TempDir dir{"qm-si"};
    std::vector<std::unique_ptr<ChildProcess>> kids;
    for (int i = 0; i < 5; ++i) {
        kids.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{kHelper, dir.path().string(), "app.id", std::to_string(i)}));
    }
    int primaries = 0, handed = 0;
    std::string lines;
    for (auto& k : kids) {
        // The first line is the role for the primary too, because the helper holds back hand-over
        // lines until "primary" is out.
        auto line = k->read_line();
        ASSERT_TRUE(line);
        lines += *line + "\n";
        primaries += *line == "primary";
        handed += *line == "handed-over";
    }
    EXPECT_EQ(primaries, 1) << lines;
    EXPECT_EQ(handed, 4) << lines;
}

TEST(SingleInstance, RuntimeDirIsXdgsElseThePrivateFallbackNeverTheTemporaryFolder) {
    quillmar::testing::TempDir dir{"qm-si"};
    const fs::path fallback = dir.path() / "Quillmar";
    {
        quillmar::testing::ScopedEnv xdg("XDG_RUNTIME_DIR", dir.path().c_str());
        EXPECT_EQ(*runtime_dir(fallback), dir.path());
    }
    // TMPDIR names a folder that would work, so using it by mistake would show up as a success
    // below.
    quillmar::testing::ScopedEnv no_xdg("XDG_RUNTIME_DIR", nullptr), tmp("TMPDIR", dir.path().c_str());
    EXPECT_EQ(*runtime_dir(fallback), fallback);
    auto none = runtime_dir(std::nullopt);
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().find("XDG_RUNTIME_DIR is not set"), std::string::npos) << none.error();
}

// Whoever else may enter the folder could take the lock first: such a folder decides nothing.
TEST(SingleInstance, RefusesAFolderThatIsNotThisUsersAlone) {
    // The last case has a private mode but another owner, which shows that the owner is checked as
    // well as the mode bits.
    quillmar::testing::TempDir dir{"qm-si"};
    struct Case {
        const char* name;
        mode_t mode;
        bool other_owner;
    } cases[] = {
        {"others may enter", 0711, false},
        {"open to everyone", 0777, false},
        {"the group may read", 0750, false},
        {"another user's", 0700, true},
    };
    for (const auto& c : cases) {
        if (c.other_owner && ::geteuid() != 0) continue;  // only root can give a folder away
        const fs::path folder = dir.path() / c.name;
        // The mode is set in a separate step because the umask would cut down the one given at
        // creation.
        fs::create_directory(folder);
        ::chmod(folder.c_str(), c.mode);
        if (c.other_owner) {
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        }
        auto r = SingleInstanceGuard::acquire(folder, "app.id", {{"a"}, "/"}, nullptr);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), folder.string() + " is not a private folder of this user") << c.name;
        // The refusal must come before anything is created in the folder.
        EXPECT_FALSE(fs::exists(folder / "app.id.lock")) << c.name;
    }
}

// A local peer that sends a byte now and then, or nothing, holds up neither the first process
// nor a later start, and its connection ends after a short deadline.
TEST(SingleInstanceProcesses, APeerThatTricklesBytesHoldsNoStartBack) {
    quillmar::testing::TempDir dir{"qm-si"};
    ChildProcess first({kHelper, dir.path().string(), "app.id"});
    ASSERT_EQ(first.read_line(), "primary");
    auto connect_peer = [&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", (dir.path() / "app.id.sock").c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    };
    const int trickler = connect_peer(), silent = connect_peer();
    std::atomic<bool> stop{false};
    std::atomic<int> cut_after_ms{-1};
    // Sends one byte at once and then about every 1.5 s, sleeping in steps of 100 ms so that
    // `stop` is noticed quickly. The thread uses locals by reference and must be joined before
    // they go, so the checks up to the join are EXPECT: an ASSERT would return early and destroy a
    // running thread, which ends the program.
    std::thread trickle([&] {
        const auto began = std::chrono::steady_clock::now();
        while (!stop) {
            // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE would
            // end the test program.
            if (::send(trickler, "\x10", 1, MSG_NOSIGNAL) != 1) {
                cut_after_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now() - began)
                                                    .count());
                return;
            }
            for (int i = 0; i < 15 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // Gives the first process time to take up both connections, so the next start really meets
    // them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto started = std::chrono::steady_clock::now();
    ChildProcess second({kHelper, dir.path().string(), "app.id", "quillmar://x"}, "/tmp");
    EXPECT_EQ(second.read_line(), "handed-over");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(first.read_line(), "quillmar://x @/tmp");

    for (int i = 0; i < 60 && cut_after_ms < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    trickle.join();
    EXPECT_GE(cut_after_ms, 0) << "the trickling peer was never cut off";
    // A cut is noticed at the next send. Sends fall at about 0, 1.5, 3 and 4.5 s, so the one at 3
    // s must already fail.
    EXPECT_LT(cut_after_ms, 4500);
    char byte = 0;
    // A result of 0 is the end of the stream, meaning the first process closed this connection
    // too.
    EXPECT_EQ(::recv(silent, &byte, 1, 0), 0) << "the silent peer was never cut off";
    ::close(trickler);
    ::close(silent);
}

// The holder of the lock does not answer: the later start says so and does not claim anything.
TEST(SingleInstance, AFirstThatDoesNotAnswerIsReported) {
    // The test plays the first instance itself: it holds the lock, so its socket cannot pass for a
    // stale one, and the backlog lets the later start connect and then wait in vain for an
    // acknowledgement.
    quillmar::testing::TempDir dir{"qm-si"};
    platform::UniqueFd lock(::open((dir.path() / "app.id.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
    platform::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", (dir.path() / "app.id.sock").c_str());
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener.get(), 8), 0);  // and never accepts
    auto r = SingleInstanceGuard::acquire(dir.path(), "app.id", {{"q"}, "/"}, nullptr);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("already running but did not take this start's command line"), std::string::npos)
        << r.error();
}

}  // namespace
}  // namespace quillmar::webview
