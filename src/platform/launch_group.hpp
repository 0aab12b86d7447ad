#pragma once
// A local launch's program started in a group of its own, which holds everything the program
// starts, however that detaches (a new session, a double fork, a launcher that exits), and ends
// when the last of it has ended. On Linux a small keeper process of ours, the launch group
// keeper beside the program's executable, stands for the group: it starts the program and
// collects every orphan of it (a child subreaper) until none is left. On Windows a job object.
//
//   Result<LaunchGroup> g = platform::spawn_in_launch_group({.program = "/games/x/game", ...});
//   if (!g) return err("Could not launch: " + g.error());
//   if (g->no_group) log(*g->no_group);                   // started alone: only its own tree counts
//   (void)platform::start_thread("qm-game-wait", platform::kThreadStackBytes,
//                                [g = *g] { platform::wait_for_launch_group(g); });
//
//   if (auto group = platform::launch_group_of(g->pid))   // while it lasts, in this run
//       for (Pid p : platform::launch_group_processes(*group)) ...;
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_table.hpp"
#include "platform/scoped_backend.hpp"
#include "platform/spawn.hpp"
#include "support/result.hpp"

namespace quillmar::platform {

// The file name of the keeper program; a process running it is no game.
inline constexpr std::string_view kLaunchKeeperName = "quillmar-launch-keeper";

struct LaunchGroup {
    Pid pid = 0;               // the started program
    std::optional<Pid> group;  // the pid that stands for the group; none when it has none
    // Why the program was started without a group (then `group` is none), for the log.
    std::optional<std::string> no_group;
};

// Starts the program as spawn_process does (the same arguments, folder, environment and
// handles), inside a new group; a launched program is a path that keeps the standard handles, so
// `search_path` and `null_stdio` do not apply. When no group can be made the program is started
// alone, and `no_group` says why. The error is the system's text for the program itself.
Result<LaunchGroup> spawn_in_launch_group(const SpawnRequest& request);

// Blocks until every process of the group has ended (without a group: the program), then
// forgets the group.
void wait_for_launch_group(const LaunchGroup& launch);

// The group that a program started by this run of the shell was started in, while it lasts.
std::optional<Pid> launch_group_of(Pid started);

// The live processes of the group that `group` stands for: that pid first, then everything in
// the group; empty once the group has ended.
std::vector<Pid> launch_group_processes(Pid group);

// Where the keeper program is; tests name another (a missing one) for a scope.
struct LaunchGroupKeeper {
    std::optional<std::filesystem::path> program;  // none: beside the running program
};
using ScopedLaunchGroupKeeper = ScopedBackend<LaunchGroupKeeper>;

}  // namespace quillmar::platform
