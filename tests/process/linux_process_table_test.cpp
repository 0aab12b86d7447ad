// The /proc reader against this machine's real processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "platform/process_table.hpp"
#include "platform/spawn.hpp"
#include "platform/system_memory.hpp"
#include "temp_folder.hpp"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

// The result points into `all`, so it is valid only while that vector lives; a call on a temporary
// list may only compare it with null.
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
    // The largest 32-bit value, far above the highest pid Linux hands out, so no process can have
    // it.
    EXPECT_EQ(read_system_process(4294967295u), std::nullopt);
}

// Linux resolves /proc/<tid> when asked by name but leaves it out of a listing of /proc, so
// finding the folder doesn't prove that the id is a process.
TEST(LinuxProcessTable, ThreadIdIsNoProcess) {
    std::promise<Pid> tid;
    std::promise<void> release;
    // The thread stays blocked on `release`, which keeps its id alive through all the lookups
    // below.
    std::thread t([&] {
        tid.set_value(static_cast<Pid>(::syscall(SYS_gettid)));
        release.get_future().wait();
    });
    const Pid thread_id = tid.get_future().get();
    ASSERT_TRUE(fs::exists("/proc/" + std::to_string(thread_id)));  // the folder is there
    EXPECT_EQ(read_system_process(thread_id), std::nullopt);
    EXPECT_EQ(find_in(list_system_processes(), thread_id), nullptr);
    ProcessTable table;
    // One thread id and one real pid in the same call: the first must be left out without losing
    // the second.
    const Pid pids[] = {thread_id, static_cast<Pid>(::getpid())};
    table.refresh_pids(pids);
    EXPECT_EQ(table.find(thread_id), nullptr);
    EXPECT_NE(table.find(static_cast<Pid>(::getpid())), nullptr);
    release.set_value();
    t.join();
}

// A command name with ")" and spaces, and an executable removed while it runs.
TEST(LinuxProcessTable, AwkwardNameAndDeletedExecutable) {
    testing::TempFolder tmp;
    // /proc/<pid>/stat puts the name in parentheses: "(x) 1 2 (y) S <parent>". Reading on from the
    // first ")" would give state "1" and parent 2; the parent check below catches that.
    const fs::path exe = tmp.path() / "x) 1 2 (y";
    fs::copy_file("/bin/sleep", exe);
    Result<ChildProcess> child = spawn_process({exe, {"60"}, std::nullopt});
    ASSERT_TRUE(child.ok()) << child.error();

    // The exec happens after the spawn returns: wait until the child shows the new program.
    std::optional<ProcessInfo> p;
    // At most 500 waits of 10 ms, about 5 s, well within the child's 60 s sleep. Running out isn't
    // an error here; the path check after the loop reports it.
    for (int i = 0; i < 500; ++i) {
        p = read_system_process(child->pid);
        if (p && p->exe_path == exe.string()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->exe_path, exe.string());
    EXPECT_EQ(p->parent_pid, static_cast<Pid>(::getpid()));

    // The running child keeps the unlinked file alive, but the kernel now appends " (deleted)" to
    // its exe link.
    fs::remove(exe);
    p = read_system_process(child->pid);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->exe_path, exe.string()) << "the \" (deleted)\" mark is not part of the path";

    ProcessTable table;
    table.refresh_all();
    ASSERT_NE(table.find(child->pid), nullptr);
    EXPECT_EQ(table.find(child->pid)->exe_path, exe.string());

    ::kill(static_cast<pid_t>(child->pid), SIGKILL);
    // SIGKILL takes effect asynchronously, so the exit is awaited before the refresh; otherwise
    // the pid could still be in /proc.
    wait_for_process_exit(*child);
    const Pid pids[] = {child->pid};
    // The entry stored by refresh_all must go once its pid is refreshed and no longer found.
    table.refresh_pids(pids);
    EXPECT_EQ(table.find(child->pid), nullptr);
}

TEST(LinuxSystemMemory, ReportsTotalAboveAvailable) {
    SystemMemory m = read_system_memory();
    EXPECT_GT(m.total_bytes, 0u);
    EXPECT_GT(m.available_bytes, 0u);
    EXPECT_LE(m.available_bytes, m.total_bytes);
}

}  // namespace
}  // namespace quillmar::platform
