// Launch groups on Linux: each one is a keeper process of ours (launch_keeper_main.cpp) that
// starts the program and collects everything it leaves behind; its pid stands for the group,
// and its descendants are the group's processes.
#include "platform/launch_group.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_set>

#include "platform/linux/exe_link.hpp"
#include "platform/linux/launch_keeper_report.hpp"
#include "platform/linux/pid_text.hpp"
#include "platform/linux/posix_fd.hpp"
#include "platform/linux/program_argv.hpp"
#include "platform/linux/spawn_setup.hpp"
#include "support/os_error.hpp"

namespace quillmar::platform {

namespace {

// The groups of this run's launches, by the pid of the program each one started.
struct Groups {
    std::mutex mutex;
    std::map<Pid, Pid> by_started;
};
// Never destroyed: a game's waiter may still collect its group while the program exits.
Groups& groups() {
    static Groups& g = *new Groups;
    return g;
}

Result<std::filesystem::path> keeper_program() {
    if (std::optional<std::filesystem::path> p = ScopedLaunchGroupKeeper::installed().program) return *p;
    Result<std::string> self = program_path_from_exe_link("/proc/self/exe");
    if (!self) return err("the program's own path is unknown: " + self.error());
    return std::filesystem::path(*self).parent_path() / kLaunchKeeperName;
}

void reap(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The keeper's one report; none when it ended without one.
std::optional<KeeperReport> read_report(int fd) {
    KeeperReport r;
    char* bytes = reinterpret_cast<char*>(&r);
    std::size_t done = 0;
    while (done < sizeof r) {
        const ssize_t n = ::read(fd, bytes + done, sizeof r - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return r;
}

// What became of a start through the keeper: the started group, the program's own failure (an
// error), or why no group could be made (nothing was started then).
struct KeeperStart {
    std::optional<LaunchGroup> group;
    std::string no_group;
};

Result<KeeperStart> start_with_keeper(ProgramArgv game) {
    Result<std::filesystem::path> keeper = keeper_program();
    if (!keeper) return KeeperStart{std::nullopt, keeper.error()};
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return KeeperStart{std::nullopt, support::last_os_error_text()};
    const UniqueFd read_end(fds[0]);
    UniqueFd write_end(fds[1]);

    game.texts.insert(game.texts.begin(), {keeper->string(), game.working_dir.value_or("")});
    pid_t keeper_pid = 0;
    const int rc = start_program(&keeper_pid, game.pointers().data(), {.pass_on = write_end.get()});
    write_end.close();  // the keeper's end is the only one left: its exit ends the read
    if (rc != 0) return KeeperStart{std::nullopt, "the keeper could not be started: " + support::os_error_text(rc)};

    const std::optional<KeeperReport> report = read_report(read_end.get());
    if (!report || report->kind != KeeperReport::started) reap(keeper_pid);
    if (!report) return KeeperStart{std::nullopt, "the keeper ended without starting the program"};
    if (report->kind == KeeperReport::not_started) return err(support::os_error_text(report->value));
    if (report->kind != KeeperReport::started) {
        return KeeperStart{std::nullopt, "the keeper could not make the group: " + support::os_error_text(report->value)};
    }
    const LaunchGroup started{static_cast<Pid>(report->value), static_cast<Pid>(keeper_pid), std::nullopt};
    std::lock_guard<std::mutex> g(groups().mutex);
    groups().by_started[started.pid] = *started.group;
    return KeeperStart{started, ""};
}

// The children of every thread of `pid` (each thread has its own); false when it is gone.
bool add_children(Pid pid, std::deque<Pid>& into) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(task.c_str());
    if (!dir) return false;
    while (dirent* e = ::readdir(dir)) {
        if (!parse_pid(e->d_name)) continue;
        const UniqueFd fd(::open((task + "/" + e->d_name + "/children").c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.valid()) continue;
        Result<std::string> text = read_all(fd.get());
        if (!text) continue;
        std::string_view rest = *text;
        while (!rest.empty()) {
            const std::size_t space = rest.find(' ');
            if (std::optional<Pid> child = parse_pid(rest.substr(0, space))) into.push_back(*child);
            if (space == std::string_view::npos) break;
            rest.remove_prefix(space + 1);
        }
    }
    ::closedir(dir);
    return true;
}

}  // namespace

Result<LaunchGroup> spawn_in_launch_group(const SpawnRequest& request) {
    ProgramArgv game = QM_TRY(program_argv(request));
    KeeperStart kept = QM_TRY(start_with_keeper(std::move(game)));
    if (kept.group) return std::move(*kept.group);
    // Started alone, the program is followed as far as its own tree reaches.
    ChildProcess alone = QM_TRY(spawn_process(request));
    return LaunchGroup{alone.pid, std::nullopt, std::move(kept.no_group)};
}

void wait_for_launch_group(const LaunchGroup& launch) {
    if (!launch.group) {
        wait_for_process_exit(ChildProcess{launch.pid});
        return;
    }
    reap(static_cast<pid_t>(*launch.group));
    std::lock_guard<std::mutex> g(groups().mutex);
    auto it = groups().by_started.find(launch.pid);
    // The pid may have been reused by a later launch with a group of its own.
    if (it != groups().by_started.end() && it->second == *launch.group) groups().by_started.erase(it);
}

std::optional<Pid> launch_group_of(Pid started) {
    std::lock_guard<std::mutex> g(groups().mutex);
    auto it = groups().by_started.find(started);
    if (it == groups().by_started.end()) return std::nullopt;
    return it->second;
}

std::vector<Pid> launch_group_processes(Pid group) {
    // A bound against a group that forks without end; the walk itself sees each pid once.
    constexpr std::size_t kMostProcesses = 4096;
    std::vector<Pid> out;
    std::unordered_set<Pid> seen;
    std::deque<Pid> queue{group};
    while (!queue.empty() && out.size() < kMostProcesses) {
        const Pid pid = queue.front();
        queue.pop_front();
        if (!seen.insert(pid).second) continue;
        if (!add_children(pid, queue)) {
            if (pid == group) return {};
            continue;
        }
        out.push_back(pid);
    }
    return out;
}

}  // namespace quillmar::platform
