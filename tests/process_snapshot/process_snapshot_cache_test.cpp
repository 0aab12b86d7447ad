#include "process_snapshot/process_snapshot_cache.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/fake_processes.hpp"
#include "common/prefix_fixture.hpp"

namespace quillmar::process_snapshot {
namespace {

using namespace std::chrono_literals;

class SnapshotCache : public ::testing::Test {
protected:
    testing::FakeProcesses procs_;
    testing::FakeSteadyClock clock_;
    ProcessSnapshotCache cache_;

    bool running(const char* path) {
        Result<bool> r = check_executable_path_running(cache_, path);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() && *r;
    }
};

TEST_F(SnapshotCache, FirstCheckRefreshesWholeAndMatchesNormalisedPaths) {
    procs_.add(10, std::nullopt, "C:\\Games\\Foo\\FOO.EXE");
    procs_.add(11, 10, std::nullopt);  // unreadable path: contributes nothing
    procs_.add(12, 10, "\\\\?\\C:\\Games\\Foo\\foo.exe");  // same executable twice
    EXPECT_TRUE(running("  C:/Games/Foo/foo.exe "));
    EXPECT_EQ(procs_.full_reads, 1);
    EXPECT_EQ(cache_.exe_paths.size(), 1u);
    EXPECT_TRUE(cache_.last_full_refresh.has_value());
    EXPECT_FALSE(running("C:\\Games\\Bar.exe"));
    EXPECT_EQ(procs_.full_reads, 1);
}

TEST_F(SnapshotCache, RefreshesAtExactlyTwoAndAHalfSecondsNotBefore) {
    EXPECT_FALSE(running("C:\\late.exe"));
    ASSERT_EQ(procs_.full_reads, 1);
    procs_.add(20, std::nullopt, "C:\\late.exe");  // started after the refresh

    clock_.advance(2499999999ns);
    EXPECT_FALSE(running("C:\\late.exe"));  // not seen while fresh
    EXPECT_EQ(procs_.full_reads, 1);

    clock_.advance(1ns);  // exactly 2.5 s
    EXPECT_TRUE(running("C:\\late.exe"));
    EXPECT_EQ(procs_.full_reads, 2);

    procs_.remove(20);
    clock_.advance(1s);
    EXPECT_TRUE(running("C:\\late.exe"));  // exited, still reported until stale
    clock_.advance(1500ms);
    EXPECT_FALSE(running("C:\\late.exe"));
    EXPECT_EQ(procs_.full_reads, 3);
}

TEST_F(SnapshotCache, ClockReadingEarlierCountsAsNoTimePassed) {
    EXPECT_FALSE(running("C:\\x.exe"));
    clock_.now -= 10s;
    EXPECT_FALSE(running("C:\\x.exe"));
    EXPECT_EQ(procs_.full_reads, 1);
}

TEST_F(SnapshotCache, EmptyPathIsRefusedWithoutTouchingTheSnapshot) {
    for (const char* p : {"", "   ", "\\\\?\\", " \\\\?\\ "}) {
        Result<bool> r = check_executable_path_running(cache_, p);
        ASSERT_FALSE(r.ok()) << p;
        EXPECT_EQ(r.error(), "Empty executable path.");
    }
    EXPECT_EQ(procs_.full_reads, 0);
    EXPECT_FALSE(cache_.last_full_refresh.has_value());
}

TEST_F(SnapshotCache, PoisonedLockIsTakenOver) {
    procs_.add(30, std::nullopt, "C:\\a.exe");
    try {
        auto guard = cache_.lock.lock();
        throw std::runtime_error("panic while holding the lock");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(cache_.lock.poisoned());
    EXPECT_TRUE(running("C:\\a.exe"));
}

// A stock Wine prefix maps z: to "/": a store lookup names a game outside drive_c
// "Z:\mnt\games\...", while the process table keeps the host path of a program that is not on
// another drive. Both name one file. Drives mapped elsewhere keep their own names.
TEST_F(SnapshotCache, DriveMappedToTheHostRootAndTheHostPathAreOnePlace) {
    store_testing::PrefixFixture prefix;
    prefix.map_drive('z', "/");
    prefix.add_drive('d');
    platform::ScopedWinePrefix active(prefix.root());
    procs_.add(50, std::nullopt, "/mnt/games/Drifter/Drifter.exe");  // a native program
    procs_.add(51, std::nullopt, "Z:\\srv\\Keep\\Keep.exe");          // Wine's name of a hosted image
    procs_.add(52, std::nullopt, "D:\\Games\\Pines.exe");
    const struct {
        const char* path;
        bool running;
    } cases[] = {
        {"Z:\\mnt\\games\\Drifter\\Drifter.exe", true},
        {"\\\\?\\z:\\MNT\\games\\drifter\\drifter.exe", true},
        {"z:/mnt/games/Drifter/Drifter.exe", true},
        {"/mnt/games/Drifter/Drifter.exe", true},
        {"/srv/Keep/Keep.exe", true},
        {"Z:\\srv\\Keep\\Keep.exe", true},
        {"D:\\Games\\Pines.exe", true},
        {"\\Games\\Pines.exe", false},                  // d: is a folder of its own, not the root
        {"D:\\mnt\\games\\Drifter\\Drifter.exe", false},
        {"C:\\mnt\\games\\Drifter\\Drifter.exe", false},
        {"Z:mnt\\games\\Drifter\\Drifter.exe", false},  // drive-relative: no place of its own
    };
    for (const auto& c : cases) EXPECT_EQ(running(c.path), c.running) << c.path;
}

TEST_F(SnapshotCache, DriveLettersKeepTheirFormWithoutADriveOnTheHostRoot) {
    store_testing::PrefixFixture prefix;
    prefix.map_drive('z', prefix.root() / "drive_c");
    platform::ScopedWinePrefix active(prefix.root());
    procs_.add(50, std::nullopt, "/mnt/games/Drifter/Drifter.exe");
    EXPECT_FALSE(running("Z:\\mnt\\games\\Drifter\\Drifter.exe"));
    EXPECT_TRUE(running("/mnt/games/Drifter/Drifter.exe"));
}

TEST_F(SnapshotCache, ProcessRunningReadsOnePidAndLeavesTheCacheAlone) {
    procs_.add(40, std::nullopt, std::nullopt);
    EXPECT_TRUE(is_process_running(40));
    EXPECT_FALSE(is_process_running(41));
    EXPECT_EQ(procs_.single_reads, (std::vector<platform::Pid>{40, 41}));
    EXPECT_EQ(procs_.full_reads, 0);
    EXPECT_EQ(cache_.process_table.size(), 0u);
    EXPECT_FALSE(cache_.last_full_refresh.has_value());
}

}  // namespace
}  // namespace quillmar::process_snapshot
