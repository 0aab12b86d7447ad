// A running program is seen by every path that reaches its file: through a linked folder, a drive
// of the Wine prefix mapped onto a folder, or the drive mapped to "/". Real programs, real links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/running_program.hpp"
#include "common/temp_dir.hpp"
#include "platform/wine_prefix.hpp"
#include "play_session_watch/play_session_check.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"

namespace quillmar::play_session_watch {
namespace {
namespace linked_paths_test {

namespace fs = std::filesystem;

std::string windows_form(const std::string& host) {
    std::string w = "Z:" + host;
    std::replace(w.begin(), w.end(), '/', '\\');
    return w;
}

TEST(PlaySessionLinkedPaths, AProgramIsSeenByEveryPathThatReachesItsFile) {
    testing::TempDir tmp;
    // The library lies on a disk; the user's games folder links to it, and the prefix maps d:
    // onto the library, so the process table names the game by its D: path.
    const fs::path library = tmp.path() / "disk" / "SteamLibrary";
    const fs::path game_dir = library / "steamapps" / "common" / "Drifter";
    fs::create_directories(game_dir);
    fs::copy_file("/bin/sleep", game_dir / "drifter");
    fs::copy_file("/bin/sleep", game_dir / "drifter-launcher");
    fs::create_directories(tmp.path() / "home");
    fs::create_directory_symlink(tmp.path() / "disk", tmp.path() / "home" / "games");
    const fs::path prefix = tmp.path() / "prefix";
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
    fs::create_directory_symlink("/", prefix / "dosdevices" / "z:");
    fs::create_directory_symlink(library, prefix / "dosdevices" / "d:");
    platform::ScopedWinePrefix active(prefix);
    testing::RunningProgram game({game_dir / "drifter", {"60"}, std::nullopt}, game_dir / "drifter");

    const std::string linked = (tmp.path() / "home" / "games" / "SteamLibrary" / "steamapps" / "common" /
                                "Drifter" / "drifter").string();
    struct Path {
        const char* what;
        std::string path;
        bool running;
    };
    const Path cases[] = {
        {"through the linked folder", linked, true},
        {"through the linked folder, on z:", windows_form(linked), true},
        {"the host path of a program named by its D: path", (game_dir / "drifter").string(), true},
        {"that host path on z:", windows_form((game_dir / "drifter").string()), true},
        {"its D: path in another case", "d:\\SteamApps\\Common\\Drifter\\DRIFTER", true},
        {"another program beside it", (game_dir / "drifter-launcher").string(), false},
        {"a missing file through the link", linked + "-missing", false},
    };
    for (const Path& c : cases) {
        SCOPED_TRACE(c.what);
        process_snapshot::ProcessSnapshotCache cache;
        Result<bool> running = process_snapshot::check_executable_path_running(cache, c.path);
        ASSERT_TRUE(running.ok()) << running.error();
        EXPECT_EQ(*running, c.running) << c.path;

        // The local watch's path rules, once the launcher has gone: the watched path, and a path
        // known from elsewhere.
        const platform::Pid gone = 4294967295u;
        process_snapshot::ProcessSnapshotCache fresh;
        EXPECT_EQ(check_local_play_session(fresh, {gone, c.path, {}, {}}).running, c.running) << "watched";
        EXPECT_EQ(check_local_play_session(fresh, {gone, std::nullopt, {c.path}, {}}).running, c.running)
            << "known";
    }
}

}  // namespace linked_paths_test
}  // namespace
}  // namespace quillmar::play_session_watch
