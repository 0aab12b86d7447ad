// A full snapshot refresh of this machine's /proc, and the play-session check over fake tables of
// 1,000 and 5,000 processes (a launcher tree of 50 among unrelated ones), also when the watched
// path reaches the game's file only through a link.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_data.hpp"
#include "common/temp_dir.hpp"
#include "platform/process_table.hpp"
#include "platform/wine_prefix.hpp"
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

// The page's poll: the launched tree's root, its watch path and known pids, among N processes.
void BM_CheckLocalPlaySession(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<platform::ProcessInfo> procs = bench::fake_process_table(n);
    platform::ScopedProcessSource source(bench::fake_process_source(procs));
    process_snapshot::ProcessSnapshotCache cache;
    // Fresh for the whole run, as between the page's polls: each call re-reads only its pids.
    process_snapshot::refresh_process_snapshot(cache, platform::steady_now() + std::chrono::hours(1));
    const platform::Pid root = static_cast<platform::Pid>(n) - 49;
    play_session_watch::PlaySessionRequest request{
        root, "C:\\Riot Games\\Riot Client\\RiotClientServices.exe",
        {"C:\\Riot Games\\VALORANT\\live\\Part" + std::to_string(root + 9) + ".exe", "D:\\Old\\game.exe"},
        {root + 9, root + 19, root + 29}};
    for (auto _ : state) {
        auto status = play_session_watch::check_local_play_session(cache, request);
        benchmark::DoNotOptimize(status.running);
    }
}
BENCHMARK(BM_CheckLocalPlaySession)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The poll of a game whose launcher has gone, watched by a path through a linked folder: no
// spelling matches, so the watched path is looked up on the disk at each poll. Second argument 1:
// the path is written on z:, the drive a stock Wine prefix maps to "/".
void BM_CheckLocalPlaySessionThroughALink(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    testing::TempDir tmp;
    const std::filesystem::path game = tmp.write("library/steamapps/common/Drifter/drifter.exe", "MZ");
    std::filesystem::create_directory_symlink(tmp.path() / "library", tmp.path() / "games");
    std::filesystem::create_directories(tmp.path() / "prefix" / "dosdevices");
    std::filesystem::create_directory_symlink("/", tmp.path() / "prefix" / "dosdevices" / "z:");
    platform::ScopedWinePrefix prefix(tmp.path() / "prefix");
    std::vector<platform::ProcessInfo> procs = bench::fake_process_table(n);
    procs.back() = {procs.back().pid, std::nullopt, game.string(), platform::file_identity(game)};
    platform::ScopedProcessSource source(bench::fake_process_source(procs));
    process_snapshot::ProcessSnapshotCache cache;
    process_snapshot::refresh_process_snapshot(cache, platform::steady_now() + std::chrono::hours(1));
    std::string watched = (tmp.path() / "games/steamapps/common/Drifter/drifter.exe").string();
    if (state.range(1) == 1) {
        std::replace(watched.begin(), watched.end(), '/', '\\');
        watched = "Z:" + watched;
    }
    play_session_watch::PlaySessionRequest request{static_cast<platform::Pid>(n) + 1, watched, {}, {}};
    for (auto _ : state) {
        auto status = play_session_watch::check_local_play_session(cache, request);
        if (!status.running) state.SkipWithError("the game was not seen");
        benchmark::DoNotOptimize(status.running);
    }
}
BENCHMARK(BM_CheckLocalPlaySessionThroughALink)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({5000, 0})
    ->Unit(benchmark::kMicrosecond);

// The same check when the snapshot is due for its full refresh: the whole table is read again.
void BM_CheckLocalPlaySessionFullRefresh(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<platform::ProcessInfo> procs = bench::fake_process_table(n);
    platform::ScopedProcessSource source(bench::fake_process_source(procs));
    const platform::Pid root = static_cast<platform::Pid>(n) - 49;
    play_session_watch::PlaySessionRequest request{root, std::nullopt, {}, {}};
    for (auto _ : state) {
        process_snapshot::ProcessSnapshotCache cache;
        auto status = play_session_watch::check_local_play_session(cache, request);
        benchmark::DoNotOptimize(status.running);
    }
}
BENCHMARK(BM_CheckLocalPlaySessionFullRefresh)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_EvaluatePlaySession1000(benchmark::State& state) {
    const std::vector<platform::ProcessInfo> procs = bench::fake_process_table(1000);
    platform::ScopedProcessSource source({.list_all = [&] { return procs; }, .read_one = {}});
    process_snapshot::ProcessSnapshotCache cache;
    process_snapshot::refresh_process_snapshot(cache, platform::steady_now());
    play_session_watch::PlaySessionRequest request{951, std::nullopt, {}, {}};
    for (auto _ : state) {
        auto status = play_session_watch::evaluate_play_session(cache, request);
        benchmark::DoNotOptimize(status.tree_pids.size());
    }
}
BENCHMARK(BM_EvaluatePlaySession1000)->Unit(benchmark::kMicrosecond);

}  // namespace
