#pragma once
// Whether a game started by the shell is still running: the process tree below the launched
// pid and below everything its launch started (its launch group, which a game that detached from
// its launcher stays in), executable paths found by earlier answers, and the executable the page
// watches; a path counts when it reaches a running program's file, whatever its spelling. The
// Riot Games client's launcher processes outlive the game, so while a Riot client executable
// is watched only the game itself, or another known executable, counts.
//
//   PlaySessionStatus s = check_local_play_session(cache, {.root_pid = 4242,
//       .watch_path = "C:\\Games\\x.exe", .known_exe_paths = {}, .known_pids = {}});
//   reply(to_json(s));   // {"running":..,"treeExePaths":[..],"treePids":[..]}
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/process_table.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"
#include "support/json.hpp"

namespace quillmar::play_session_watch {

struct PlaySessionRequest {
    std::uint32_t root_pid = 0;
    std::optional<std::string> watch_path;
    std::vector<std::string> known_exe_paths;  // any form; normalised here
    std::vector<std::uint32_t> known_pids;
};

struct PlaySessionStatus {
    bool running = false;
    std::vector<std::string> tree_exe_paths;  // normalised (ExePathKeys keys), each once
    // Each once, in the order the walk reached them; may hold the pid that stands for the launch
    // group, which names no executable: passed back in knownPids, it finds the group again.
    std::vector<std::uint32_t> tree_pids;
};

OrderedJson to_json(const PlaySessionStatus& status);

// Refreshes the snapshot for rootPid, knownPids and the live processes of rootPid's launch group,
// and evaluates the request.
PlaySessionStatus check_local_play_session(process_snapshot::ProcessSnapshotCache& cache,
                                           const PlaySessionRequest& request);

// Under the cache's lock: a full refresh when stale, else a refresh of exactly `refresh_pids`
// (their paths are added to exe_paths), then the evaluation.
PlaySessionStatus run_play_session_check(process_snapshot::ProcessSnapshotCache& cache,
                                         const std::vector<platform::Pid>& refresh_pids,
                                         const PlaySessionRequest& request,
                                         std::span<const platform::Pid> group = {});

// Reads the snapshot (the cache's members, its lock held) and changes nothing in it; a path of
// the request that matches no running executable's normalised form is looked up on the disk.
// `group`: the live processes of the launch's group, walked from beside the request's pids.
PlaySessionStatus evaluate_play_session(const process_snapshot::ProcessSnapshotCache& snapshot,
                                        const PlaySessionRequest& request,
                                        std::span<const platform::Pid> group = {});

// The last component of the normalised path; none when that is empty.
std::optional<std::string> exe_file_name(std::string_view path);
// The normalised path cut after its "riot games" folder, ending in "\"; none outside one.
std::optional<std::string> riot_games_root(std::string_view path);
bool is_riot_client_process(std::string_view path);

}  // namespace quillmar::play_session_watch
