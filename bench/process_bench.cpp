// A full snapshot refresh of this machine's /proc, and the play-session check over a fake table
// of 1,000 processes (a launcher tree of 50 among unrelated ones).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/process_table.hpp"
#include "play_session_watch/play_session_check.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"

namespace {

using namespace quillmar;

void BM_FullSnapshotRefreshOfProc(benchmark::State& state) {
    process_snapshot::ProcessSnapshotCache cache;
    for (auto _ : state) {
        process_snapshot::refresh_process_snapshot(cache, platform::steady_now());
        benchmark::DoNotOptimize(cache.exe_paths.size());
    }
    state.counters["processes"] = static_cast<double>(cache.process_table.size());
}
BENCHMARK(BM_FullSnapshotRefreshOfProc)->Unit(benchmark::kMillisecond);

std::vector<platform::ProcessInfo> fake_table(std::size_t n) {
    std::vector<platform::ProcessInfo> out;
    for (platform::Pid pid = 1; pid <= n; ++pid) {
        std::optional<platform::Pid> parent;
        std::string exe;
        if (pid >= 1000 - 49) {  // the launched tree: 951 is the root, each child under the one before
            parent = pid == 951 ? 1 : pid - 1;
            exe = "C:\\Riot Games\\VALORANT\\live\\Part" + std::to_string(pid) + ".exe";
        } else {
            parent = pid > 1 ? std::optional<platform::Pid>(pid / 2) : std::nullopt;
            exe = "C:\\Program Files\\Vendor " + std::to_string(pid % 97) + "\\Service" + std::to_string(pid) + ".exe";
        }
        out.push_back({pid, parent, exe});
    }
    return out;
}

void BM_CheckLocalPlaySession1000(benchmark::State& state) {
    const std::vector<platform::ProcessInfo> procs = fake_table(1000);
    platform::ScopedProcessSource source(
        {.list_all = [&] { return procs; },
         .read_one = [&](platform::Pid pid) -> std::optional<platform::ProcessInfo> {
             if (pid >= 1 && pid <= procs.size()) return procs[pid - 1];
             return std::nullopt;
         }});
    process_snapshot::ProcessSnapshotCache cache;
    // Fresh for the whole run, as between the page's polls: each call re-reads only its pids.
    process_snapshot::refresh_process_snapshot(cache, platform::steady_now() + std::chrono::hours(1));
    play_session_watch::PlaySessionRequest request{
        951, "C:\\Riot Games\\Riot Client\\RiotClientServices.exe",
        {"C:\\Riot Games\\VALORANT\\live\\Part960.exe", "D:\\Old\\game.exe"}, {960, 970, 980}};
    for (auto _ : state) {
        auto status = play_session_watch::check_local_play_session(cache, request);
        benchmark::DoNotOptimize(status.running);
    }
}
BENCHMARK(BM_CheckLocalPlaySession1000)->Unit(benchmark::kMicrosecond);

void BM_EvaluatePlaySession1000(benchmark::State& state) {
    const std::vector<platform::ProcessInfo> procs = fake_table(1000);
    platform::ScopedProcessSource source({.list_all = [&] { return procs; }, .read_one = {}});
    process_snapshot::ProcessSnapshotCache cache;
    process_snapshot::refresh_process_snapshot(cache, platform::steady_now());
    play_session_watch::PlaySessionRequest request{951, std::nullopt, {}, {}};
    for (auto _ : state) {
        auto status = play_session_watch::evaluate_play_session(cache.process_table, cache.exe_paths, request);
        benchmark::DoNotOptimize(status.tree_pids.size());
    }
}
BENCHMARK(BM_EvaluatePlaySession1000)->Unit(benchmark::kMicrosecond);

}  // namespace
