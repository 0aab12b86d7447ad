/*
 * Checks how a play session is judged to be running, using a fake process table and mostly a fake
 * clock. A request names a root pid, an optional watched path, and paths and pids known from
 * earlier; the check refreshes the snapshot cache, walks the process tree from the pids and
 * compares paths with the table. The result carries the verdict along with the tree's pids and
 * executables, which a caller can pass back in the next request. Cache age matters: a fresh cache
 * rereads just the requested pids, a stale one reads the whole table, so the tests advance the
 * clock and count reads.
 */
#include "play_session_watch/play_session_check.hpp"

#include <gtest/gtest.h>

#include <set>

#include "common/fake_processes.hpp"
#include "common/prefix_fixture.hpp"
#include "common/temp_dir.hpp"

namespace quillmar::play_session_watch {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Pid;

// One row of the fake process table. A process without a parent or without a readable executable
// is allowed, and the walk must cope with both.
struct Proc {
    Pid pid;
    std::optional<Pid> parent;
    std::optional<std::string> exe;
};

// Watching this path switches the check to Riot mode, where client processes do not count as the
// game. With 300 running RiotClientServices.exe and 301 running RiotClientUx.exe, the tree is
// {300, 301} but running is false; adding pid 400 with the VALORANT path makes it true although
// 400 is not in the tree.
constexpr const char* kRiotServices = "C:\\Riot Games\\Riot Client\\RiotClientServices.exe";
constexpr const char* kRiotUx = "C:\\Riot Games\\Riot Client\\RiotClientUx.exe";
constexpr const char* kValorant = "C:\\Riot Games\\VALORANT\\live\\ShooterGame\\Binaries\\Win64\\VALORANT-Win64-Shipping.exe";
constexpr const char* kValorantNorm = "c:\\riot games\\valorant\\live\\shootergame\\binaries\\win64\\valorant-win64-shipping.exe";

// Only the root is required. The defaults stand for a first request, when nothing has been learned
// about the session yet.
PlaySessionRequest req(Pid root, std::optional<std::string> watch = std::nullopt,
                       std::vector<std::string> known_paths = {}, std::vector<std::uint32_t> known_pids = {}) {
    return PlaySessionRequest{root, std::move(watch), std::move(known_paths), std::move(known_pids)};
}

// The pids are compared in order, which pins the breadth-first walk, while the paths are a set
// because their order is not checked. A path match alone can set running with an empty tree: a
// known " \\?\C:/GAMES/real.exe " matches C:\Games\Real.exe once trimmed, stripped of its prefix
// and brought to one case and separator.
struct Case {
    const char* name;
    std::vector<Proc> procs;
    PlaySessionRequest request;
    bool running;
    std::vector<Pid> tree_pids;
    std::set<std::string> tree_paths;
};

// Each case starts from a never refreshed cache, so the check reads the whole fake table.
TEST(PlaySessionCheck, Table) {
    // In "children breadth first", 100 has the children 101 and 102, then come 103 under 101 and
    // 104 under 102; 105 belongs to parent 9 and stays out. Pid 102 has no path, yet its child is
    // still reached, and A.exe is listed once although 101 and 103 both run it. When the root is
    // gone, its children are not searched for: 101 with parent 100 counts only if its pid or path
    // is known or watched.
    const std::vector<Case> cases = {
        {"root exited, nothing known", {{7, std::nullopt, "C:\\other.exe"}}, req(100, std::nullopt, {}, {}), false, {}, {}},
        {"root alive", {{100, 1, "C:\\Games\\Game.EXE"}}, req(100, std::nullopt, {}, {}), true, {100}, {"c:\\games\\game.exe"}},
        {"children breadth first",
         {{100, 1, "C:\\L.exe"}, {101, 100, "C:\\A.exe"}, {102, 100, std::nullopt}, {103, 101, "C:\\A.exe"},
          {104, 102, "C:\\C.exe"}, {105, 9, "C:\\Unrelated.exe"}},
         req(100, std::nullopt, {}, {}),
         true,
         {100, 101, 102, 103, 104},
         {"c:\\l.exe", "c:\\a.exe", "c:\\c.exe"}},
        {"launcher gone hides the game from the walk",
         {{101, 100, "C:\\Games\\Real.exe"}}, req(100, std::nullopt, {}, {}), false, {}, {}},
        {"launcher gone, game pid known",
         {{101, 100, "C:\\Games\\Real.exe"}}, req(100, std::nullopt, {}, {101}), true, {101}, {"c:\\games\\real.exe"}},
        {"launcher gone, game path known in another form",
         {{101, 100, "C:\\Games\\Real.exe"}},
         req(100, std::nullopt, {" \\\\?\\C:/GAMES/real.exe "}, {}),
         true, {}, {}},
        {"launcher gone, game watched",
         {{101, 100, "C:\\Games\\Real.exe"}}, req(100, "c:/games/REAL.exe", {}, {}), true, {}, {}},
        {"repeated pids occur once",
         {{100, 1, "C:\\L.exe"}, {101, 100, "C:\\G.exe"}},
         req(100, std::nullopt, {}, {101, 100, 101, 100}),
         true, {100, 101}, {"c:\\l.exe", "c:\\g.exe"}},
        {"cycle in parent links ends",
         {{200, 201, "C:\\A.exe"}, {201, 200, "C:\\B.exe"}}, req(200, std::nullopt, {}, {}), true, {200, 201},
         {"c:\\a.exe", "c:\\b.exe"}},
        {"self parent ends", {{300, 300, "C:\\A.exe"}}, req(300, std::nullopt, {}, {}), true, {300}, {"c:\\a.exe"}},
        {"blank watch path and known paths are ignored",
         {{7, std::nullopt, "C:\\other.exe"}},
         req(100, " \t", {"", "   ", "\\\\?\\"}, {}),
         false, {}, {}},
        {"watched executable not running", {}, req(100, "C:\\Games\\Real.exe", {}, {}), false, {}, {}},
        {"riot launcher alive with only client processes",
         {{300, 1, kRiotServices}, {301, 300, kRiotUx}},
         req(300, kRiotServices, {}, {}),
         false, {300, 301}, {"c:\\riot games\\riot client\\riotclientservices.exe", "c:\\riot games\\riot client\\riotclientux.exe"}},
        {"riot launcher with the game running",
         {{300, 1, kRiotServices}, {301, 300, kRiotUx}, {400, 1, kValorant}},
         req(300, kRiotServices, {}, {}),
         true, {300, 301}, {"c:\\riot games\\riot client\\riotclientservices.exe", "c:\\riot games\\riot client\\riotclientux.exe"}},
        {"riot mode ignores a known client path",
         {{301, 1, kRiotUx}}, req(300, kRiotServices, {kRiotUx}, {}), false, {}, {}},
        {"riot mode counts another known executable",
         {{301, 1, kRiotUx}, {500, 1, "C:\\Tools\\Overlay.exe"}},
         req(300, kRiotServices, {"C:\\Tools\\overlay.exe"}, {}),
         true, {}, {}},
        {"riot game watched directly is no riot mode",
         {{300, 1, "D:\\Riot Games\\VALORANT\\live\\VALORANT.exe"}},
         req(300, "D:\\Riot Games\\VALORANT\\live\\VALORANT.exe", {}, {}),
         true, {300}, {"d:\\riot games\\valorant\\live\\valorant.exe"}},
        {"riot game needs the same root",
         {{300, 1, kRiotServices}, {400, 1, "D:\\Riot Games\\League of Legends\\League of Legends.exe"}},
         req(300, kRiotServices, {}, {}),
         false, {300}, {"c:\\riot games\\riot client\\riotclientservices.exe"}},
        {"client name outside a riot folder is no riot mode",
         {{300, 1, "C:\\Tools\\RiotClientServices.exe"}},
         req(300, "C:\\Tools\\RiotClientServices.exe", {}, {}),
         true, {300}, {"c:\\tools\\riotclientservices.exe"}},
        // "\riot games" without a separator also marks a root, which ends after "riot games".
        {"riot gamesX root: game in that folder does not count",
         {{300, 1, "C:\\Riot GamesX\\Riot Client\\RiotClientServices.exe"},
          {400, 1, "C:\\Riot GamesX\\VALORANT\\VALORANT-Win64-Shipping.exe"}},
         req(300, "C:\\Riot GamesX\\Riot Client\\RiotClientServices.exe", {}, {}),
         false, {300}, {"c:\\riot gamesx\\riot client\\riotclientservices.exe"}},
        {"riot gamesX root: game under riot games counts",
         {{300, 1, "C:\\Riot GamesX\\Riot Client\\RiotClientServices.exe"}, {400, 1, kValorant}},
         req(300, "C:\\Riot GamesX\\Riot Client\\RiotClientServices.exe", {}, {}),
         true, {300}, {"c:\\riot gamesx\\riot client\\riotclientservices.exe"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own table, clock and cache, so neither processes nor cached paths
        // leak into the next case.
        testing::FakeProcesses procs;
        for (const Proc& p : c.procs) procs.add(p.pid, p.parent, p.exe);
        testing::FakeSteadyClock clock;
        process_snapshot::ProcessSnapshotCache cache;
        PlaySessionStatus s = check_local_play_session(cache, c.request);
        EXPECT_EQ(s.running, c.running) << c.name;
        EXPECT_EQ(s.tree_pids, c.tree_pids) << c.name;
        EXPECT_EQ(std::set<std::string>(s.tree_exe_paths.begin(), s.tree_exe_paths.end()), c.tree_paths) << c.name;
        // The set above hides duplicates, so the sizes are compared too: a path reported twice
        // would make the vector longer than the set.
        EXPECT_EQ(s.tree_exe_paths.size(), c.tree_paths.size()) << c.name << ": paths listed once";
        EXPECT_EQ(procs.full_reads, 1) << c.name;
    }
}

// A game started through a script: the shell (or console host) around it keeps the tree alive
// but is never reported as one of the game's executables, since other processes run it too.
// Once the game and its script are gone, the paths passed back no longer keep it running.
TEST(PlaySessionCheck, ShellsAndSystemProgramsAreNoGameExecutables) {
    // The game path is given twice: as the process table names it and as the check reports it,
    // lowercase and with backslashes, for Linux paths too.
    struct Script {
        const char* name;
        std::string shell;      // the script's interpreter, the launched process
        std::string host;       // a program it runs besides the game
        std::string game;
        std::string game_norm;
    };
    // The rows separate recognition by file name from recognition by folder. python3.12 and
    // pwsh.exe lie outside the system folders and must still be left out, while
    // C:\WindowsGames\Drifter.exe shares its first letters with C:\Windows and must still be
    // reported as a game.
    const Script scripts[] = {
        {"linux shell script", "/usr/bin/dash", "/usr/bin/sleep", "/home/ana/Games/Drifter/drifter-engine",
         "\\home\\ana\\games\\drifter\\drifter-engine"},
        {"interpreter outside the system folders", "/home/ana/.pyenv/versions/3.12.1/bin/python3.12",
         "/usr/local/bin/bash", "/opt/drifter/bin/drifter", "\\opt\\drifter\\bin\\drifter"},
        {"windows batch file", "C:\\Windows\\System32\\cmd.exe", "C:\\WINDOWS\\system32\\conhost.exe",
         "C:\\Games\\Drifter\\Drifter.exe", "c:\\games\\drifter\\drifter.exe"},
        {"windows powershell script", "D:\\Tools\\PowerShell\\7\\pwsh.exe",
         "D:\\Windows\\SysWOW64\\WindowsPowerShell\\v1.0\\powershell.exe", "C:\\WindowsGames\\Drifter.exe",
         "c:\\windowsgames\\drifter.exe"},
    };
    for (const Script& sc : scripts) {
        SCOPED_TRACE(sc.name);
        testing::FakeProcesses procs;
        testing::FakeSteadyClock clock;
        process_snapshot::ProcessSnapshotCache cache;
        procs.add(100, 1, sc.shell);
        procs.add(101, 100, sc.host);
        procs.add(102, 100, sc.game);
        // The same programs, run by something else on the machine.
        procs.add(900, 1, sc.shell);
        // Pids 900 and 901 outlive the session below. Had the first result listed the shell or
        // host path, passing it back would match these two and the session would never end.
        procs.add(901, 1, sc.host);

        // The watched path is the script itself, which no process has as its executable, so
        // running has to come from the tree under pid 100.
        PlaySessionStatus playing = check_local_play_session(cache, req(100, "/home/ana/drifter.sh", {}, {}));
        EXPECT_TRUE(playing.running);
        EXPECT_EQ(playing.tree_pids, (std::vector<Pid>{100, 101, 102}));
        // The shell and the host count in the pids above but not here, which leaves the game as
        // the single path.
        EXPECT_EQ(playing.tree_exe_paths, std::vector<std::string>{sc.game_norm});

        procs.remove(100);
        procs.remove(101);
        procs.remove(102);
        // Three seconds make the snapshot stale, so the next check reads the full table and
        // forgets the game's path. While the snapshot was fresh, that path would still be cached
        // and would match.
        clock.advance(3s);
        // Feeds the paths and pids of the first result back as known ones, the way a caller
        // polling a session would.
        PlaySessionStatus gone = check_local_play_session(
            cache, req(100, "/home/ana/drifter.sh", playing.tree_exe_paths,
                       std::vector<std::uint32_t>(playing.tree_pids.begin(), playing.tree_pids.end())));
        EXPECT_FALSE(gone.running);
        EXPECT_TRUE(gone.tree_pids.empty());
    }
}

// With z: on "/" (a stock Wine prefix), a watched or known path on Z: and the host path the
// process table gives the running game are one executable, for the Riot rules too.
TEST(PlaySessionCheck, PathsOnADriveMappedToTheHostRootMatchTheHostPath) {
    // With this mapping Z:\mnt\games\Drifter\Drifter.exe and /mnt/games/Drifter/Drifter.exe name
    // one file. The prefix has to stay active while the checks run, since it decides how drive
    // letters resolve.
    store_testing::PrefixFixture prefix;
    prefix.map_drive('z', "/");
    platform::ScopedWinePrefix active(prefix.root());
    // The spellings are tried in both directions: a Z: path in the request against a host path in
    // the table, and the reverse. In the Riot rows the watched Z: path gives the games root, and
    // the VALORANT process under /mnt/Riot Games must be found inside it.
    const struct {
        const char* name;
        std::vector<Proc> procs;
        PlaySessionRequest request;
        bool running;
    } cases[] = {
        {"watched on Z:, launcher gone", {{101, 100, "/mnt/games/Drifter/Drifter.exe"}},
         req(100, "Z:\\mnt\\games\\Drifter\\Drifter.exe"), true},
        {"known on Z:, launcher gone", {{101, 100, "/mnt/games/Drifter/Drifter.exe"}},
         req(100, std::nullopt, {"z:/MNT/games/drifter/drifter.exe"}), true},
        {"Wine names the game on Z:, the page watches the host path", {{101, 100, "Z:\\mnt\\games\\Drifter\\Drifter.exe"}},
         req(100, "/mnt/games/Drifter/Drifter.exe"), true},
        {"another game on Z:", {{101, 100, "/mnt/games/Other/Other.exe"}},
         req(100, "Z:\\mnt\\games\\Drifter\\Drifter.exe"), false},
        {"riot client watched on Z:, game running from the same folder",
         {{100, 1, "/mnt/Riot Games/Riot Client/RiotClientServices.exe"},
          {101, 1, "/mnt/Riot Games/VALORANT/live/VALORANT-Win64-Shipping.exe"}},
         req(100, "Z:\\mnt\\Riot Games\\Riot Client\\RiotClientServices.exe"), true},
        {"riot client watched on Z:, only the client running",
         {{100, 1, "/mnt/Riot Games/Riot Client/RiotClientServices.exe"}},
         req(100, "Z:\\mnt\\Riot Games\\Riot Client\\RiotClientServices.exe"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeProcesses procs;
        // A new cache reads the whole table at its first check whatever the time, so these cases
        // do without a fake clock.
        process_snapshot::ProcessSnapshotCache cache;
        for (const Proc& p : c.procs) procs.add(p.pid, p.parent, p.exe);
        EXPECT_EQ(check_local_play_session(cache, c.request).running, c.running);
    }
}

// A path of the request that reaches a running program's file under another spelling counts as
// that program by the same rules as its spelling: never the watched Riot client in Riot mode.
TEST(PlaySessionCheck, APathCountsByTheFileItReaches) {
    // Real files are needed here, because the match rests on file identity and the link has to
    // resolve on disk. link points at real, so link/Games/game.exe and real/Games/game.exe are two
    // spellings of one file.
    quillmar::testing::TempDir tmp;
    const fs::path real = tmp.path() / "real";
    const fs::path game = tmp.write("real/Games/game.exe", "MZ");
    const fs::path riot = tmp.write("real/Riot Games/Riot Client/RiotClientServices.exe", "MZ");
    // Same name, same folder name and same content as the game, but a different file: it must not
    // match.
    const fs::path other = tmp.write("other/Games/game.exe", "MZ");
    fs::create_directory_symlink(real, tmp.path() / "link");
    const std::string link = (tmp.path() / "link").string();
    const struct {
        const char* name;
        std::vector<Proc> procs;
        fs::path file;  // of the first process
        PlaySessionRequest request;
        bool running;
    } cases[] = {
        {"game watched through a link", {{101, 100, game.string()}}, game, req(100, link + "/Games/game.exe"), true},
        {"game known through a link", {{101, 100, game.string()}}, game,
         req(100, std::nullopt, {link + "/Games/game.exe"}), true},
        {"a file of the same name elsewhere", {{101, 100, other.string()}}, other, req(100, link + "/Games/game.exe"),
         false},
        {"riot client watched through a link", {{300, 1, riot.string()}}, riot,
         req(300, link + "/Riot Games/Riot Client/RiotClientServices.exe"), false},
        {"riot mode: the client known through a link", {{301, 1, riot.string()}}, riot,
         req(300, link + "/Riot Games/Riot Client/RiotClientServices.exe",
             {link + "/Riot Games/Riot Client/RiotClientServices.exe"}),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeProcesses procs;
        const Proc& p = c.procs.front();
        // The fake process has no real program behind it, so the identity of its file is handed
        // over along with the path. The process keeps the real spelling while the request uses the
        // link.
        procs.add(p.pid, p.parent, p.exe, platform::file_identity(c.file));
        process_snapshot::ProcessSnapshotCache cache;
        EXPECT_EQ(check_local_play_session(cache, c.request).running, c.running);
    }

    // A fresh snapshot learns the file of a process when the partial refresh reads its pid.
    testing::FakeProcesses procs;
    testing::FakeSteadyClock clock;
    process_snapshot::ProcessSnapshotCache cache;
    // This first check fills the cache from an empty table. The game is added afterwards, so the
    // snapshot does not know it.
    ASSERT_FALSE(check_local_play_session(cache, req(100, link + "/Games/game.exe")).running);
    procs.add(101, 100, game.string(), platform::file_identity(game));
    clock.advance(1s);
    // One second later the snapshot is still fresh and only pid 100 is reread, so the new process
    // goes unnoticed although its file is the watched one.
    EXPECT_FALSE(check_local_play_session(cache, req(100, link + "/Games/game.exe")).running);
    // Naming 101 as a known pid makes the partial refresh read it, and the game is found.
    EXPECT_TRUE(check_local_play_session(cache, req(100, link + "/Games/game.exe", {}, {101})).running);
    // Still one full read, so the process was learned from the partial refresh and not from a
    // second scan.
    EXPECT_EQ(procs.full_reads, 1);
}

TEST(PlaySessionCheck, RiotRootAndFileName) {
    EXPECT_EQ(riot_games_root(kRiotServices), "c:\\riot games\\");
    // The root is cut right after "riot games" and gets its own separator, so the X is lost. This
    // is why a game below C:\Riot GamesX does not count in the table above while one below C:\Riot
    // Games does.
    EXPECT_EQ(riot_games_root("C:\\Riot GamesX\\a.exe"), "c:\\riot games\\");
    EXPECT_EQ(riot_games_root("E:\\Riot Games"), "e:\\riot games\\");
    EXPECT_EQ(riot_games_root("\\\\?\\D:\\Riot Games\\x\\Riot Games\\y.exe"), "d:\\riot games\\");
    EXPECT_EQ(riot_games_root("C:\\Games\\Riot\\x.exe"), std::nullopt);
    EXPECT_EQ(riot_games_root("Riot Games\\x.exe"), std::nullopt);  // the marker needs a leading "\"
    EXPECT_EQ(exe_file_name("C:/Games/A.EXE"), "a.exe");
    EXPECT_EQ(exe_file_name("a.exe"), "a.exe");
    // A path ending in a separator has no file name, which is reported as nullopt rather than as
    // an empty string.
    EXPECT_EQ(exe_file_name("C:\\Games\\"), std::nullopt);
    EXPECT_EQ(exe_file_name("  "), std::nullopt);
    EXPECT_TRUE(is_riot_client_process("x\\RIOTCLIENT.EXE"));
    // The whole file name has to match, not just its beginning.
    EXPECT_FALSE(is_riot_client_process("x\\riotclient.exe.bak"));
}

// googletest builds a new fixture for each test, so the cache starts unread and the read counters
// start at zero.
class PlaySessionRefresh : public ::testing::Test {
protected:
    testing::FakeProcesses procs_;
    testing::FakeSteadyClock clock_;
    process_snapshot::ProcessSnapshotCache cache_;
};

TEST_F(PlaySessionRefresh, FreshSnapshotRereadsOnlyTheRequestedPids) {
    procs_.add(100, 1, "C:\\Launcher.exe");
    // The first check does the one full read, which starts the period in which the snapshot counts
    // as fresh.
    ASSERT_TRUE(check_local_play_session(cache_, req(100, std::nullopt, {}, {})).running);
    ASSERT_EQ(procs_.full_reads, 1);

    procs_.add(101, 100, "C:\\Game.exe");  // started after the full refresh
    clock_.advance(1s);
    // Clears the log so that the next comparison sees just the reads of the check that follows.
    procs_.single_reads.clear();
    PlaySessionStatus s = check_local_play_session(cache_, req(100, std::nullopt, {}, {}));
    EXPECT_EQ(s.tree_pids, (std::vector<Pid>{100}));  // the child is not in the table yet
    EXPECT_EQ(procs_.single_reads, (std::vector<Pid>{100}));

    procs_.single_reads.clear();
    s = check_local_play_session(cache_, req(100, std::nullopt, {}, {101, 101}));
    // The root is read first, then the known pids in the order given. Repeats are not merged, so
    // 101 is read twice, but the tree below lists it once.
    EXPECT_EQ(procs_.single_reads, (std::vector<Pid>{100, 101, 101}));
    EXPECT_EQ(s.tree_pids, (std::vector<Pid>{100, 101}));
    // Paths are cached in their normalized form, so the lookup uses lowercase.
    EXPECT_TRUE(cache_.exe_paths.contains("c:\\game.exe"));
    EXPECT_EQ(procs_.full_reads, 1);

    // The partial refresh drops a gone pid but keeps its path until the next full refresh.
    procs_.remove(100);
    procs_.remove(101);
    // Both processes are gone and the tree is empty, yet the watched path still matches the path
    // cached for 101.
    s = check_local_play_session(cache_, req(100, "C:\\Game.exe", {}, {}));
    EXPECT_TRUE(s.tree_pids.empty());
    EXPECT_TRUE(s.running);
    // Together with the second above this makes 2.5 s since the full read, enough for the next
    // check to scan the table again and lose the stale path.
    clock_.advance(1500ms);
    EXPECT_FALSE(check_local_play_session(cache_, req(100, "C:\\Game.exe", {}, {})).running);
    EXPECT_EQ(procs_.full_reads, 2);
}

// A path-only match can lag behind the process table: pid 200 is not named in the request, so a
// partial refresh never reads it. At 2 s the snapshot still counts as fresh and the answer is
// false; at 2.5 s a full read finds the game.
TEST_F(PlaySessionRefresh, WatchedExecutableStartedSinceRefreshWaitsForStaleness) {
    PlaySessionRequest request = req(100, "C:\\Game.exe");
    ASSERT_FALSE(check_local_play_session(cache_, request).running);
    procs_.add(200, 1, "C:\\Game.exe");
    clock_.advance(2s);
    EXPECT_FALSE(check_local_play_session(cache_, request).running);
    clock_.advance(500ms);
    EXPECT_TRUE(check_local_play_session(cache_, request).running);
}

TEST(PlaySessionStatusJson, MembersInOrder) {
    // 4294967295 is the largest 32-bit unsigned value and would appear as -1 if written as signed.
    // The pids keep their given order, unsorted, and the backslash in the path is escaped.
    PlaySessionStatus s{true, {"c:\\a.exe"}, {4294967295u, 7}};
    EXPECT_EQ(support::dump_json(to_json(s)), "{\"running\":true,\"treeExePaths\":[\"c:\\\\a.exe\"],\"treePids\":[4294967295,7]}");
}

}  // namespace
}  // namespace quillmar::play_session_watch
