#include "process_snapshot/process_snapshot_cache.hpp"

#include "support/normalize_exe_path.hpp"
#include "support/text.hpp"

namespace quillmar::process_snapshot {

void refresh_process_snapshot(ProcessSnapshotCache& cache, platform::SteadyTime now) {
    cache.process_table.refresh_all();
    cache.last_full_refresh = now;
    cache.path_keys = ExePathKeys::of_active_prefix();
    cache.exe_paths.clear();
    for (const auto& [pid, info] : cache.process_table.processes()) {
        if (!info.exe_path) continue;
        std::string n = cache.path_keys.key(*info.exe_path);
        if (!n.empty()) cache.exe_paths.insert(std::move(n));
    }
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
    return cache.exe_paths.contains(cache.path_keys.fold(std::move(wanted)));
}

bool is_process_running(std::uint32_t pid) {
    platform::ProcessTable own;
    const platform::Pid pids[] = {pid};
    own.refresh_pids(pids);
    return own.find(pid) != nullptr;
}

}  // namespace quillmar::process_snapshot
