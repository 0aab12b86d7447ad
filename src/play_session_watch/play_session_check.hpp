#pragma once
// Whether a game started by the shell is still running: the process tree below the launched
// pid, executable paths found by earlier answers, and the executable the page watches. The
// Riot Games client's launcher processes outlive the game, so while a Riot client executable
// is watched only the game itself, or another known executable, counts.
//
//   PlaySessionStatus s = check_local_play_session(cache, {.root_pid = 4242,
//       .watch_path = "C:\\Games\\x.exe", .known_exe_paths = {}, .known_pids = {}});
//   reply(to_json(s));   // {"running":..,"treeExePaths":[..],"treePids":[..]}
#include <cstdint>
#include <optional>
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
    std::vector<std::uint32_t> tree_pids;     // each once, in the order the walk reached them
};

OrderedJson to_json(const PlaySessionStatus& status);

// Refreshes the snapshot for rootPid and knownPids and evaluates the request.
PlaySessionStatus check_local_play_session(process_snapshot::ProcessSnapshotCache& cache,
                                           const PlaySessionRequest& request);

// Under the cache's lock: a full refresh when stale, else a refresh of exactly `refresh_pids`
// (their paths are added to exe_paths), then the evaluation.
PlaySessionStatus run_play_session_check(process_snapshot::ProcessSnapshotCache& cache,
                                         const std::vector<platform::Pid>& refresh_pids,
                                         const PlaySessionRequest& request);

// Reads the snapshot only. `keys`: the form `exe_paths` holds (the cache's path_keys).
PlaySessionStatus evaluate_play_session(const platform::ProcessTable& table,
                                        const std::unordered_set<std::string>& exe_paths,
                                        const PlaySessionRequest& request,
                                        const process_snapshot::ExePathKeys& keys = {});

// The last component of the normalised path; none when that is empty.
std::optional<std::string> exe_file_name(std::string_view path);
// The normalised path cut after its "riot games" folder, ending in "\"; none outside one.
std::optional<std::string> riot_games_root(std::string_view path);
bool is_riot_client_process(std::string_view path);

}  // namespace quillmar::play_session_watch
