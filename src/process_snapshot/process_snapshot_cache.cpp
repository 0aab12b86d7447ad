/*
 * Answers whether an executable path or a pid is running. The path check prepares its input before
 * it takes the lock, lets a stale snapshot be rebuilt, then looks the path up while still holding
 * the lock. A rebuild feeds each process through add_running_executable, which fills both the path
 * set and the file set. The pid check uses neither the lock nor the shared snapshot.
 */
#include "process_snapshot/process_snapshot_cache.hpp"

#include "support/normalize_exe_path.hpp"
#include "support/text.hpp"

namespace quillmar::process_snapshot {

void refresh_process_snapshot(ProcessSnapshotCache& cache, platform::SteadyTime now) {
    cache.process_table.refresh_all();
    cache.last_full_refresh = now;
    // The key form has to be current before the loop below, because add_running_executable builds
    // its keys with it; clearing the sets keeps keys of an older form from mixing in.
    cache.path_keys = ExePathKeys::of_active_prefix();
    cache.exe_paths.clear();
    cache.exe_files.clear();
    for (const auto& [pid, info] : cache.process_table.processes()) add_running_executable(cache, info);
}

void add_running_executable(ProcessSnapshotCache& cache, const platform::ProcessInfo& process) {
    if (!process.exe_path) return;
    std::string n = cache.path_keys.key(*process.exe_path);
    if (!n.empty()) cache.exe_paths.insert(std::move(n));
    if (process.exe_file) cache.exe_files.insert(*process.exe_file);
}

bool runs_named_file(const ProcessSnapshotCache& cache, std::string_view path) {
    if (cache.exe_files.empty()) return false;
    std::optional<platform::FileIdentity> file = platform::named_file_identity(path);
    return file && cache.exe_files.contains(*file);
}

bool refresh_if_stale(ProcessSnapshotCache& cache) {
    const platform::SteadyTime now = platform::steady_now();
    if (cache.last_full_refresh) {
        // A clock that reads earlier than the stored instant counts as no time passed.
        auto elapsed = now > *cache.last_full_refresh ? now - *cache.last_full_refresh
                                                      : platform::SteadyTime::duration::zero();
        if (elapsed < kProcessSnapshotMaxAge) return false;
    }
    refresh_process_snapshot(cache, now);
    return true;
}

Result<bool> check_executable_path_running(ProcessSnapshotCache& cache, std::string_view path) {
    std::string_view trimmed = support::trim_white_space(path);
    if (trimmed.empty()) return err(kEmptyExecutablePathText);
    std::string wanted = support::normalize_exe_path(trimmed);
    if (wanted.empty()) return err(kEmptyExecutablePathText);

    // A lock poisoned by an earlier panic is taken over: the data it guards stays usable.
    auto guard = cache.lock.lock();
    refresh_if_stale(cache);
    // Folding waits until here because the refresh above may replace path_keys. With z: on the
    // host root, "z:\mnt\x.exe" is looked up as "\mnt\x.exe". The disk is read only when that
    // lookup misses.
    return cache.exe_paths.contains(cache.path_keys.fold(std::move(wanted))) || runs_named_file(cache, trimmed);
}

bool is_process_running(std::uint32_t pid) {
    platform::ProcessTable own;
    const platform::Pid pids[] = {pid};
    own.refresh_pids(pids);
    return own.find(pid) != nullptr;
}

}  // namespace quillmar::process_snapshot
