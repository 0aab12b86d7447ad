#pragma once
// ProcessSnapshotCache: managed state of game integration: one lock around a snapshot of the
// processes, the time of its last full refresh and the set of normalised executable paths seen.
// A full refresh happens at most once per 2.5 s, and only when a check finds the snapshot stale.
// A path is running when its normalised form is one of the running executables' or, failing that,
// when it reaches the file one of them runs from (through a linked folder, another drive's name).
//
//   ProcessSnapshotCache cache;                                   // start-up: empty, never refreshed
//   Result<bool> r = check_executable_path_running(cache, "C:/Games/x.exe");
//   bool alive = is_process_running(4242);                        // does not touch the cache
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/clock.hpp"
#include "platform/file_identity.hpp"
#include "process_snapshot/exe_path_key.hpp"
#include "platform/process_table.hpp"
#include "support/poison_mutex.hpp"
#include "support/result.hpp"

namespace quillmar::process_snapshot {

inline constexpr std::chrono::nanoseconds kProcessSnapshotMaxAge = std::chrono::milliseconds(2500);
inline constexpr const char* kEmptyExecutablePathText = "Empty executable path.";

struct ProcessSnapshotCache {
    support::PoisonMutex lock;
    // Members below are read and changed only with `lock` held.
    platform::ProcessTable process_table;
    std::optional<platform::SteadyTime> last_full_refresh;
    std::unordered_set<std::string> exe_paths;  // ExePathKeys keys, never empty
    // The files the processes of exe_paths run from, kept the same way.
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> exe_files;
    // The key form of the last full refresh: every lookup in exe_paths uses it.
    ExePathKeys path_keys;
};

// With the lock held: adds what `process` runs from to exe_paths and exe_files.
void add_running_executable(ProcessSnapshotCache& cache, const platform::ProcessInfo& process);

// With the lock held: whether the file `path` names (platform::named_file_identity) is one that a
// process of the snapshot runs from. Reads the disk: ask only when no normalised form matched.
bool runs_named_file(const ProcessSnapshotCache& cache, std::string_view path);

// Full refresh with the lock held: re-reads every process and rebuilds exe_paths and exe_files.
void refresh_process_snapshot(ProcessSnapshotCache& cache, platform::SteadyTime now);

// With the lock held: a full refresh when never refreshed or at least 2.5 s old.
// True when it refreshed.
bool refresh_if_stale(ProcessSnapshotCache& cache);

// Whether any process runs from this executable (a lookup in exe_paths after the staleness rule);
// "Empty executable path." when nothing is left after trimming or normalising.
Result<bool> check_executable_path_running(ProcessSnapshotCache& cache, std::string_view path);

// Whether a process with this pid exists now; reads that one pid into a table of its own.
bool is_process_running(std::uint32_t pid);

}  // namespace quillmar::process_snapshot
