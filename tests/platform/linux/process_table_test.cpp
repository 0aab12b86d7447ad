// The /proc reader against this machine's real processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/process_table.hpp"
#include "platform/spawn.hpp"
#include "platform/system_memory.hpp"
#include "platform/wine_prefix.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"
#include "common/running_program.hpp"
#include "common/temp_dir.hpp"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;
using testing::RunningProgram;

const ProcessInfo* find_in(const std::vector<ProcessInfo>& all, Pid pid) {
    for (const ProcessInfo& p : all) {
        if (p.pid == pid) return &p;
    }
    return nullptr;
}

TEST(LinuxProcessTable, ListsThisProcessWithParentAndExecutable) {
    const Pid self = static_cast<Pid>(::getpid());
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::vector<ProcessInfo> all = list_system_processes();
    const ProcessInfo* me = find_in(all, self);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(me->parent_pid, static_cast<Pid>(::getppid()));
    EXPECT_EQ(me->exe_path, exe);

    std::optional<ProcessInfo> one = read_system_process(self);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->parent_pid, me->parent_pid);
    EXPECT_EQ(one->exe_path, exe);
    EXPECT_EQ(read_system_process(4294967295u), std::nullopt);
}

TEST(LinuxProcessTable, ThreadIdIsNoProcess) {
    std::promise<Pid> tid;
    std::promise<void> release;
    std::thread t([&] {
        tid.set_value(static_cast<Pid>(::syscall(SYS_gettid)));
        release.get_future().wait();
    });
    const Pid thread_id = tid.get_future().get();
    ASSERT_TRUE(fs::exists("/proc/" + std::to_string(thread_id)));  // the folder is there
    EXPECT_EQ(read_system_process(thread_id), std::nullopt);
    EXPECT_EQ(find_in(list_system_processes(), thread_id), nullptr);
    ProcessTable table;
    const Pid pids[] = {thread_id, static_cast<Pid>(::getpid())};
    table.refresh_pids(pids);
    EXPECT_EQ(table.find(thread_id), nullptr);
    EXPECT_NE(table.find(static_cast<Pid>(::getpid())), nullptr);
    release.set_value();
    t.join();
}

// A command name with ")" and spaces, and an executable removed while it runs.
TEST(LinuxProcessTable, AwkwardNameAndDeletedExecutable) {
    testing::TempDir tmp;
    const fs::path exe = tmp.path() / "x) 1 2 (y";
    fs::copy_file("/bin/sleep", exe);
    Result<ChildProcess> child = spawn_process({exe, {"60"}, std::nullopt});
    ASSERT_TRUE(child.ok()) << child.error();

    // The exec happens after the spawn returns: wait until the child shows the new program.
    std::optional<ProcessInfo> p;
    for (int i = 0; i < 500; ++i) {
        p = read_system_process(child->pid);
        if (p && p->exe_path == exe.string()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->exe_path, exe.string());
    EXPECT_EQ(p->parent_pid, static_cast<Pid>(::getpid()));

    fs::remove(exe);
    p = read_system_process(child->pid);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->exe_path, exe.string()) << "the \" (deleted)\" mark is not part of the path";

    ProcessTable table;
    table.refresh_all();
    ASSERT_NE(table.find(child->pid), nullptr);
    EXPECT_EQ(table.find(child->pid)->exe_path, exe.string());

    ::kill(static_cast<pid_t>(child->pid), SIGKILL);
    wait_for_process_exit(*child);
    const Pid pids[] = {child->pid};
    table.refresh_pids(pids);
    EXPECT_EQ(table.find(child->pid), nullptr);
}

// The state letter of /proc/<pid>/stat ('\0' once the pid is gone).
char state_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '\0' : stat[close + 2];
}

bool becomes_zombie(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        if (state_of(pid) == 'Z') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A process that has ended is gone, even while nobody has collected it yet (a parent that never
// waits, a first process that reaps late); one whose first thread ended while its other threads
// run is still running.
TEST(LinuxProcessTable, AnEndedProcessIsGoneBeforeItIsCollected) {
    Result<ChildProcess> ended = spawn_process({"/bin/true", {}, std::nullopt});
    ASSERT_TRUE(ended.ok()) << ended.error();
    const pid_t main_thread_ended = ::fork();
    ASSERT_GE(main_thread_ended, 0);
    if (main_thread_ended == 0) {
        pthread_t t;
        ::pthread_create(&t, nullptr, [](void*) -> void* { ::pause(); return nullptr; }, nullptr);
        // Only this thread ends: no unwinding through the test, no exit of the process.
        ::syscall(SYS_exit, 0);
    }
    const Pid ended_pid = ended->pid;
    const Pid running_pid = static_cast<Pid>(main_thread_ended);
    ASSERT_TRUE(becomes_zombie(static_cast<pid_t>(ended_pid)));
    ASSERT_TRUE(becomes_zombie(main_thread_ended));

    EXPECT_EQ(read_system_process(ended_pid), std::nullopt);
    EXPECT_TRUE(read_system_process(running_pid).has_value());
    const std::vector<ProcessInfo> all = list_system_processes();
    EXPECT_EQ(find_in(all, ended_pid), nullptr);
    EXPECT_NE(find_in(all, running_pid), nullptr);
    EXPECT_FALSE(process_snapshot::is_process_running(ended_pid));
    EXPECT_TRUE(process_snapshot::is_process_running(running_pid));

    ::kill(main_thread_ended, SIGKILL);
    ::waitpid(main_thread_ended, nullptr, 0);
    wait_for_process_exit(*ended);
}

// With a Wine prefix active, a program on one of its drives is named as the store lookups name
// it: its Windows path, and for a Wine-hosted program the image path Wine puts first on its
// command line. Programs elsewhere keep their host path, even with a drive mapped to "/".
TEST(LinuxProcessTable, ProgramsOnAPrefixDriveHaveTheirWindowsPath) {
    testing::TempDir tmp;
    const fs::path prefix = tmp.path() / "prefix";
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c" / "GOG Games" / "Star Drifter");
    fs::create_symlink("../drive_c", prefix / "dosdevices" / "c:");
    fs::create_symlink("/", prefix / "dosdevices" / "z:");
    const fs::path on_drive = prefix / "drive_c" / "GOG Games" / "Star Drifter" / "Drifter.exe";
    fs::copy_file("/bin/sleep", on_drive);
    // A loader of Wine's name, outside the prefix, started with Windows image paths as Wine does.
    fs::create_directories(tmp.path() / "wine" / "bin");
    const fs::path loader = tmp.path() / "wine" / "bin" / "wine64-preloader";
    fs::copy_file("/bin/sleep", loader);
    const fs::path elsewhere = tmp.path() / "tools" / "helper";
    fs::create_directories(elsewhere.parent_path());
    fs::copy_file("/bin/sleep", elsewhere);
    ScopedWinePrefix active(prefix);

    auto wine_hosted = [&](const std::string& image) {
        return SpawnRequest{"/bin/bash", {"-c", "exec -a \"$0\" \"$1\" 60", image, loader.string()}, std::nullopt};
    };
    RunningProgram native({on_drive, {"60"}, std::nullopt}, fs::canonical(on_drive));
    RunningProgram hosted(wine_hosted("C:\\GOG Games\\Star Drifter\\StarDrifter.exe"), loader);
    RunningProgram unmapped(wine_hosted("Q:\\Elsewhere\\Other.exe"), loader);
    RunningProgram outside({elsewhere, {"60"}, std::nullopt}, elsewhere);

    const struct {
        const char* what;
        Pid pid;
        std::string expected;
    } cases[] = {
        {"native program on drive C", native.pid(), "C:\\GOG Games\\Star Drifter\\Drifter.exe"},
        {"wine-hosted program", hosted.pid(), "C:\\GOG Games\\Star Drifter\\StarDrifter.exe"},
        {"wine-hosted image on no drive of the prefix", unmapped.pid(), loader.string()},
        {"program outside the drives", outside.pid(), elsewhere.string()},
    };
    const std::vector<ProcessInfo> all = list_system_processes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.pid, 0u);
        std::optional<ProcessInfo> one = read_system_process(c.pid);
        ASSERT_TRUE(one.has_value());
        EXPECT_EQ(one->exe_path, c.expected);
        const ProcessInfo* listed = find_in(all, c.pid);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->exe_path, c.expected);
    }

    // The path a store lookup answers is then seen running, in whatever case it is written; a
    // program outside the drives also by its name on z:, which is the host's root.
    std::string on_z = "Z:" + elsewhere.string();
    std::replace(on_z.begin(), on_z.end(), '/', '\\');
    process_snapshot::ProcessSnapshotCache cache;
    for (const std::string& resolved : {std::string("C:\\GOG Games\\Star Drifter\\DRIFTER.exe"),
                                       std::string("c:/gog games/star drifter/stardrifter.exe"), on_z}) {
        Result<bool> running = process_snapshot::check_executable_path_running(cache, resolved);
        ASSERT_TRUE(running.ok()) << running.error();
        EXPECT_TRUE(*running) << resolved;
    }
}

// Wine started by a host path (`wine /mnt/games/x/game.exe`, or a name relative to the folder it
// was started in) runs from its loader with that path first on its command line: it is named by
// the file that path reaches, so the game is seen by its host form and by its name on z:.
TEST(LinuxProcessTable, WineProgramsStartedByAHostPathAreNamedByIt) {
    testing::TempDir tmp;
    const fs::path prefix = tmp.path() / "prefix";
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c" / "Games");
    fs::create_symlink("../drive_c", prefix / "dosdevices" / "c:");
    fs::create_symlink("/", prefix / "dosdevices" / "z:");
    const fs::path games = tmp.path() / "games" / "x";
    fs::create_directories(games);
    std::ofstream(games / "game.exe") << "MZ";
    std::ofstream(prefix / "drive_c" / "Games" / "other.exe") << "MZ";
    fs::create_directories(tmp.path() / "wine");
    const fs::path loader = tmp.path() / "wine" / "wine64";
    fs::copy_file("/bin/sleep", loader);
    ScopedWinePrefix active(prefix);

    auto started_as = [&](const std::string& image, std::optional<fs::path> folder) {
        return SpawnRequest{"/bin/bash", {"-c", "exec -a \"$0\" \"$1\" 60", image, loader.string()}, folder};
    };
    const std::string host = (games / "game.exe").string();
    RunningProgram by_host_path(started_as(host, std::nullopt), loader);
    RunningProgram relative(started_as("game.exe", games), loader);
    RunningProgram relative_up(started_as("../x/game.exe", games), loader);
    RunningProgram on_drive_c(started_as((prefix / "drive_c" / "Games" / "other.exe").string(), std::nullopt), loader);
    RunningProgram no_such_file(started_as("missing.exe", games), loader);

    const struct {
        const char* what;
        Pid pid;
        std::string expected;
    } cases[] = {
        {"host path", by_host_path.pid(), host},
        {"path relative to its folder", relative.pid(), host},
        {"relative path through ..", relative_up.pid(), host},
        {"host path on a drive of the prefix", on_drive_c.pid(), "C:\\Games\\other.exe"},
        {"a name that reaches no file", no_such_file.pid(), (games / "missing.exe").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<ProcessInfo> one = read_system_process(c.pid);
        ASSERT_TRUE(one.has_value());
        EXPECT_EQ(one->exe_path, c.expected);
    }

    std::string on_z = "Z:" + host;
    std::replace(on_z.begin(), on_z.end(), '/', '\\');
    process_snapshot::ProcessSnapshotCache cache;
    for (const std::string& path : {host, on_z}) {
        Result<bool> running = process_snapshot::check_executable_path_running(cache, path);
        ASSERT_TRUE(running.ok()) << running.error();
        EXPECT_TRUE(*running) << path;
    }
}

TEST(LinuxSystemMemory, ReportsTotalAboveAvailable) {
    SystemMemory m = read_system_memory();
    EXPECT_GT(m.total_bytes, 0u);
    EXPECT_GT(m.available_bytes, 0u);
    EXPECT_LE(m.available_bytes, m.total_bytes);
}

}  // namespace
}  // namespace quillmar::platform
