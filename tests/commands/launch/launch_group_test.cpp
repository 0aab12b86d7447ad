// What a local launch starts is followed as one group, however it detaches from the launched
// process, until the last of it has ended: real launchers, and the check the page polls.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <sstream>

#include "common/child_process.hpp"
#include "common/fake_processes.hpp"
#include "local_launch_fixture.hpp"
#include "play_session_watch/play_session_check.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"

namespace quillmar::commands::launch {
namespace {
namespace launch_group_test {

namespace fs = std::filesystem;
using play_session_watch::PlaySessionStatus;

// How a launcher puts its game in the background before it exits.
constexpr const char* kSetsid = "setsid \"$@\" &";
constexpr const char* kDoubleFork = "( \"$@\" & )";

class LaunchGroups : public LaunchLocal {
protected:
    ~LaunchGroups() override {
        for (pid_t pid : games_) ::kill(pid, SIGKILL);
    }

    // A launcher that starts its game `how`, and exits at once. The game (a copy of sleep, so
    // that its path is its own) first writes its pid to <name>.pid.
    fs::path write_launcher(const std::string& name, const char* how) {
        const fs::path game = tmp_.path() / name / "game-engine";
        fs::create_directories(game.parent_path());
        fs::copy_file("/bin/sleep", game);
        const std::string pid_file = (tmp_.path() / (name + ".pid")).string();
        return write_file(name + "/launch.sh",
                          "#!/bin/sh\n"
                          "set -- sh -c 'echo $$ > \"$0.new\" && mv \"$0.new\" \"$0\" && exec \"$1\" 60' '" +
                              pid_file + "' '" + game.string() + "'\n" + how + "\nexit 0\n");
    }

    // The game's pid, once it has written it and its launcher has exited.
    pid_t game_of(const std::string& name, std::uint32_t launcher) {
        const fs::path pid_file = tmp_.path() / (name + ".pid");
        EXPECT_TRUE(wait_for([&] { return fs::exists(pid_file); })) << name << " never started its game";
        std::ifstream in(pid_file);
        pid_t pid = 0;
        in >> pid;
        if (pid > 0) games_.push_back(pid);
        EXPECT_TRUE(wait_for([&] { return !process_snapshot::is_process_running(launcher); }))
            << name << "'s launcher still runs";
        return pid;
    }

    std::string key(const fs::path& p) const { return process_snapshot::ExePathKeys().key(p.string()); }

    // One poll of the page: its launched pid and what earlier answers found, against a snapshot
    // read now.
    static PlaySessionStatus poll(std::uint32_t root, const std::vector<std::uint32_t>& known) {
        process_snapshot::ProcessSnapshotCache cache;
        return play_session_watch::check_local_play_session(cache, {root, std::nullopt, {}, known});
    }

    static bool has(const std::vector<std::uint32_t>& pids, pid_t pid) {
        return std::find(pids.begin(), pids.end(), static_cast<std::uint32_t>(pid)) != pids.end();
    }

    // Polls as the page does, passing back what each answer found, until `running` is `wanted`.
    bool polls_until(std::uint32_t root, std::vector<std::uint32_t>& known, bool wanted) {
        return wait_for([&] {
            PlaySessionStatus s = poll(root, known);
            for (std::uint32_t p : s.tree_pids) {
                if (!has(known, static_cast<pid_t>(p))) known.push_back(p);
            }
            return s.running == wanted;
        });
    }

    std::vector<pid_t> games_;
};

TEST_F(LaunchGroups, AGameStartedInTheBackgroundIsFollowedUntilItEnds) {
    const struct {
        const char* name;
        const char* how;
    } launchers[] = {{"setsid", kSetsid}, {"double-fork", kDoubleFork}};
    for (const auto& l : launchers) {
        SCOPED_TRACE(l.name);
        // A snapshot read just before the launch, still fresh at the first poll.
        quillmar::testing::FakeSteadyClock clock;
        process_snapshot::ProcessSnapshotCache warm;
        process_snapshot::refresh_process_snapshot(warm, clock.now);
        auto launcher = start({write_launcher(l.name, l.how).string(), std::nullopt, std::nullopt});
        ASSERT_TRUE(launcher.ok()) << launcher.error();
        const pid_t game = game_of(l.name, *launcher);
        ASSERT_GT(game, 0);
        // The group's processes are read with the launched pid, so the game is seen at once.
        PlaySessionStatus at_once = play_session_watch::check_local_play_session(
            warm, {*launcher, std::nullopt, {}, {*launcher}});
        EXPECT_TRUE(at_once.running);
        EXPECT_TRUE(has(at_once.tree_pids, game));

        // The page's first poll knows only the launched pid, which is gone.
        PlaySessionStatus first = poll(*launcher, {*launcher});
        EXPECT_TRUE(first.running);
        EXPECT_TRUE(has(first.tree_pids, game));
        // Only the game names an executable: the launcher's shell is no game, nor is what
        // holds the group together.
        EXPECT_EQ(first.tree_exe_paths, std::vector<std::string>{key(tmp_.path() / l.name / "game-engine")});

        std::vector<std::uint32_t> known = {*launcher};
        known.insert(known.end(), first.tree_pids.begin(), first.tree_pids.end());
        EXPECT_TRUE(poll(*launcher, known).running);
        ::kill(game, SIGKILL);
        EXPECT_TRUE(polls_until(*launcher, known, false)) << "the session outlived its game";
        EXPECT_TRUE(poll(*launcher, known).tree_pids.empty());
    }
}

TEST_F(LaunchGroups, TwoLaunchesAtOnceStayApart) {
    auto first = start({write_launcher("first", kSetsid).string(), std::nullopt, std::nullopt});
    auto second = start({write_launcher("second", kDoubleFork).string(), std::nullopt, std::nullopt});
    ASSERT_TRUE(first.ok() && second.ok());
    const pid_t first_game = game_of("first", *first);
    const pid_t second_game = game_of("second", *second);

    PlaySessionStatus a = poll(*first, {*first});
    PlaySessionStatus b = poll(*second, {*second});
    EXPECT_TRUE(has(a.tree_pids, first_game));
    EXPECT_FALSE(has(a.tree_pids, second_game));
    EXPECT_TRUE(has(b.tree_pids, second_game));
    EXPECT_FALSE(has(b.tree_pids, first_game));

    std::vector<std::uint32_t> known_a = a.tree_pids;
    std::vector<std::uint32_t> known_b = b.tree_pids;
    ::kill(first_game, SIGKILL);
    EXPECT_TRUE(polls_until(*first, known_a, false));
    EXPECT_TRUE(poll(*second, known_b).running) << "the end of one launch ended the other";
}

// The shell that launched the game has gone (it crashed, or was restarted) and the page passes
// back what the last answers found: the group is still found through the pid that stands for it.
TEST_F(LaunchGroups, WhatTheAnswersFoundStillFindsTheGroupInTheNextRunOfTheShell) {
    const fs::path launcher = write_launcher("game", kDoubleFork);
    // What outlives the first run comes to this process rather than to the system's first one,
    // which need not reap it.
    struct Subreaper {
        Subreaper() { EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
        ~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } subreaper;
    std::optional<std::string> said = quillmar::testing::in_child_within(std::chrono::seconds(20), [&] {
        auto root = start({launcher.string(), std::nullopt, std::nullopt});
        if (!root) return std::string("launch failed: ") + root.error();
        game_of("game", *root);
        std::ostringstream out;
        out << *root;
        for (std::uint32_t p : poll(*root, {*root}).tree_pids) out << ' ' << p;
        return out.str();
    });
    ASSERT_TRUE(said.has_value());
    std::ifstream pid_file(tmp_.path() / "game.pid");
    pid_t game = 0;
    pid_file >> game;
    ASSERT_GT(game, 0);
    games_.push_back(game);
    // Passed back without the game's own pid (as when the game started after the last answer):
    // what is left is the pid that stands for the group.
    std::istringstream in(*said);
    std::uint32_t root = 0;
    ASSERT_TRUE(in >> root) << *said;
    std::vector<std::uint32_t> known = {root};
    for (std::uint32_t p; in >> p;) {
        if (p != static_cast<std::uint32_t>(game)) known.push_back(p);
    }
    ASSERT_EQ(known.size(), 2u) << *said;

    PlaySessionStatus after = poll(root, known);
    EXPECT_TRUE(after.running);
    EXPECT_TRUE(has(after.tree_pids, game));
    ::kill(game, SIGKILL);
    // The group's own processes are this process's children now, and it collects none of them
    // until the end (a first process that reaps late): ended, they count as gone all the same.
    EXPECT_TRUE(wait_for([&] { return !poll(root, known).running; }));
    for (std::uint32_t p : known) ::waitpid(static_cast<pid_t>(p), nullptr, WNOHANG);
}

// The shell may end just as a game does: the waiter that collects the game's group then runs
// beside the program's exit, and what it touches must outlive the exit's clean-up.
TEST_F(LaunchGroups, AGameThatEndsAsTheProgramExitsBreaksNothing) {
    const fs::path quick = write_file("quick/run.sh", "#!/bin/sh\nexit 0\n");
    int crashed = 0;
    for (int round = 0; round < 150; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            auto r = launch_game(LocalLaunch{quick.string(), std::nullopt, std::nullopt}, consent());
            // Spread the exit over the time the game takes to end.
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 25)));
            std::exit(r && r->pid ? 0 : 3);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the launch failed";
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++crashed;
    }
    EXPECT_EQ(crashed, 0) << "exits that crashed while a game's group was being collected";
}

}  // namespace launch_group_test
}  // namespace
}  // namespace quillmar::commands::launch
