// The main thread's share of a command call: how long the dispatcher keeps the calling thread (the
// window's) from the moment a call is handed to it until it returns, for the commands whose work
// grows with their input, each at two sizes; the reply is waited for outside the timing. And how
// long a cheap call that arrives while an art download waits for its server takes to be answered.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "bench_data.hpp"
#include "common/loopback_server.hpp"
#include "diagnostics/log_archive.hpp"
#include "diagnostics/log_writer.hpp"
#include "main/dispatch.hpp"
#include "offline_store/library_cache.hpp"
#include "offline_store/offline_db.hpp"
#include "platform/opener.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quillmar;
using Clock = std::chrono::steady_clock;

constexpr offline_store::OfflineKey kKey = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3,
                                            2, 3, 8, 4, 6, 2, 6, 4, 3, 3, 8, 3, 2, 7, 9, 5};

struct Shell {
    offline_store::OfflineDb db{kKey};
    process_snapshot::ProcessSnapshotCache cache;

    // A first call on each lane the benchmarks use, so that no timing includes a thread's start.
    Shell() {
        const std::pair<const char*, Json> first_calls[] = {
            {"diag_get_correlation_id", Json::object()},
            {"is_process_running", {{"pid", 1}}},
            {"cache_game_artwork", {{"input", {{"gameId", "a/b"}}}}},
            {"export_diagnostics_zip", {{"destination", "/nonexistent-folder/x.zip"}}},
        };
        for (const auto& [command, body] : first_calls) {
            auto reply = std::make_shared<std::promise<main_app::CommandResult>>();
            std::future<main_app::CommandResult> replied = reply->get_future();
            main_app::CommandCall c = call(command, body, reply);
            main_app::dispatch_invoke(c);
            replied.wait();
        }
    }

    main_app::CommandCall call(std::string command, Json body, std::shared_ptr<std::promise<main_app::CommandResult>> reply) {
        main_app::CommandCall c{.command = std::move(command), .body = std::move(body), .context = {}, .respond = {}};
        c.context.offline_db = &db;
        c.context.snapshot_cache = &cache;
        c.respond = [reply](main_app::CommandResult r) { reply->set_value(std::move(r)); };
        return c;
    }

    // The holds of this run, for their median: on a loaded machine the calling thread may lose its
    // core to the lane it just woke, which lengthens a few holds by the length of the call.
    // The calling thread's own processor time inside the dispatcher tells the two apart.
    std::vector<double> holds, cpu;
    static double median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    void report(benchmark::State& state) {
        if (holds.empty()) return;
        state.counters["median_ms"] = median(holds) * 1e3;
        if (!cpu.empty()) state.counters["median_cpu_ms"] = median(cpu) * 1e3;
    }
    static double thread_cpu_seconds() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    }

    // Times the dispatcher alone; then waits for the reply, which must be a success.
    void timed_call(benchmark::State& state, const std::string& command, const Json& body,
                    process_snapshot::ProcessSnapshotCache* other_cache = nullptr) {
        auto reply = std::make_shared<std::promise<main_app::CommandResult>>();
        std::future<main_app::CommandResult> replied = reply->get_future();
        main_app::CommandCall c = call(command, body, reply);
        if (other_cache) c.context.snapshot_cache = other_cache;
        const double cpu_start = thread_cpu_seconds();
        const auto start = Clock::now();
        if (!main_app::dispatch_invoke(c)) state.SkipWithError("unknown command");
        const auto returned = Clock::now();
        cpu.push_back(thread_cpu_seconds() - cpu_start);
        const main_app::CommandResult r = replied.get();
        if (!r) state.SkipWithError(r.error().c_str());
        const double held = std::chrono::duration<double>(returned - start).count();
        holds.push_back(held);
        state.SetIterationTime(held);
    }
};

void BM_DispatchHold_offline_set_library(benchmark::State& state) {
    bench::bench_home();
    Shell shell;
    if (!offline_store::switch_user(shell.db, "bench-hold-set")) state.SkipWithError("switch");
    const Json body{{"entriesJson", bench::library_entries_text(static_cast<int>(state.range(0)))}};
    for (auto _ : state) shell.timed_call(state, "offline_set_library", body);
    shell.report(state);
}
BENCHMARK(BM_DispatchHold_offline_set_library)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DispatchHold_offline_get_library(benchmark::State& state) {
    bench::bench_home();
    Shell shell;
    if (!offline_store::switch_user(shell.db, "bench-hold-get-" + std::to_string(state.range(0)))) state.SkipWithError("switch");
    if (!offline_store::set_library(shell.db, bench::library_entries_text(static_cast<int>(state.range(0))))) {
        state.SkipWithError("save failed");
    }
    for (auto _ : state) shell.timed_call(state, "offline_get_library", Json::object());
    shell.report(state);
}
BENCHMARK(BM_DispatchHold_offline_get_library)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DispatchHold_offline_enqueue_telemetry(benchmark::State& state) {
    bench::bench_home();
    Shell shell;
    if (!offline_store::switch_user(shell.db, "bench-hold-enqueue-" + std::to_string(state.range(0)))) {
        state.SkipWithError("switch");
    }
    const std::string payload = R"({"sessionId":"6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f","gameId":"game-42"})";
    bench::fill_pending_telemetry(shell.db, payload, static_cast<int>(state.range(0)));
    const Json body{{"eventType", "heartbeat"}, {"payloadJson", payload}};
    for (auto _ : state) shell.timed_call(state, "offline_enqueue_telemetry", body);
    shell.report(state);
}
BENCHMARK(BM_DispatchHold_offline_enqueue_telemetry)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// A full refresh of the snapshot each time (a fresh cache), among N fake processes.
void BM_DispatchHold_check_local_play_session(benchmark::State& state) {
    bench::bench_home();
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<platform::ProcessInfo> procs = bench::fake_process_table(n);
    platform::ScopedProcessSource source(bench::fake_process_source(procs));
    const Json body{{"rootPid", n - 49}, {"watchPath", nullptr}, {"knownExePaths", Json::array()}, {"knownPids", Json::array()}};
    Shell shell;
    for (auto _ : state) {
        process_snapshot::ProcessSnapshotCache fresh;
        shell.timed_call(state, "check_local_play_session", body, &fresh);
    }
    shell.report(state);
}
BENCHMARK(BM_DispatchHold_check_local_play_session)->Arg(1000)->Arg(5000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// Log-like lines (JSON records with changing ids and times), `bytes` of them.
std::string log_text(std::size_t bytes, int seed) {
    std::string out;
    out.reserve(bytes + 256);
    for (int i = 0; out.size() < bytes; ++i) {
        out += R"({"timestamp":"2026-12-16T08:31:)" + std::to_string(10 + i % 50) + "." + std::to_string(100 + i % 900) +
               R"(Z","level":"DEBUG","module":"shell.ipc","event":"invoke_ok","correlation_id":")" +
               std::to_string(seed * 7919 + i * 104729) + R"(","context":{"cmd":"offline_get_library","durationMs":)" +
               std::to_string(i % 97) + "}}\n";
    }
    out.resize(bytes);
    return out;
}

// Five logs of N MiB each in the log folder, exported into a file beside it.
void BM_DispatchHold_export_diagnostics_zip(benchmark::State& state) {
    const fs::path logs = bench::bench_home().logs() / "export-bench";
    fs::remove_all(logs);
    fs::create_directories(logs);
    for (int i = 0; i < 5; ++i) {
        std::ofstream(logs / ("support-" + std::to_string(i) + ".log"), std::ios::binary)
            << log_text(static_cast<std::size_t>(state.range(0)) << 20, i);
    }
    Shell shell;
    const Json body{{"destination", (bench::bench_home().root() / "bench-export.zip").string()}};
    for (auto _ : state) shell.timed_call(state, "export_diagnostics_zip", body);
    shell.report(state);
    fs::remove_all(logs);
}
BENCHMARK(BM_DispatchHold_export_diagnostics_zip)->Arg(1)->Arg(10)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The page's record that finds network.log full (N MiB): the file is moved aside and compressed.
void BM_DispatchHold_diag_log_rotating(benchmark::State& state) {
    const fs::path network = bench::bench_home().logs() / "network.log";
    const std::string full = log_text(static_cast<std::size_t>(state.range(0)) << 20, 1);
    Shell shell;
    const Json body{{"record", {{"level", "INFO"}, {"module", "ui.network"}, {"event", "bench_rotation"}}}};
    for (auto _ : state) {
        state.PauseTiming();
        (void)diagnostics::wait_for_log_archives(std::chrono::minutes(1));
        std::ofstream(network, std::ios::binary | std::ios::trunc) << full;
        state.ResumeTiming();
        shell.timed_call(state, "diag_log", body);
    }
    shell.report(state);
    (void)diagnostics::wait_for_log_archives(std::chrono::minutes(1));
}
BENCHMARK(BM_DispatchHold_diag_log_rotating)->Arg(10)->Arg(40)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The URL handler of a session without a desktop environment, which xdg-open runs in the
// foreground: it stays until the run's end lets it go (at most 10 s). N calls one after the other.
void BM_DispatchHold_open_url_in_system_browser(benchmark::State& state) {
    const fs::path dir = bench::bench_home().root() / "url-handler";
    fs::create_directories(dir);
    const fs::path handler = dir / "stays-open", release = dir / "release";
    fs::remove(release);
    std::ofstream(handler) << "#!/bin/sh\ni=0; while [ ! -e '" << release.string()
                           << "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n";
    fs::permissions(handler, fs::perms::owner_all);
    platform::ScopedOpener opener([handler](const std::string& url) { return platform::open_with_program(handler, url); });
    Shell shell;
    const Json body{{"url", "https://example.com/news"}};
    for (auto _ : state) {
        std::vector<std::future<main_app::CommandResult>> replies;
        const auto start = Clock::now();
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            auto reply = std::make_shared<std::promise<main_app::CommandResult>>();
            replies.push_back(reply->get_future());
            main_app::CommandCall c = shell.call("open_url_in_system_browser", body, reply);
            main_app::dispatch_invoke(c);
        }
        const double held = std::chrono::duration<double>(Clock::now() - start).count();
        for (auto& r : replies) {
            const main_app::CommandResult got = r.get();
            if (!got) state.SkipWithError(got.error().c_str());
        }
        shell.holds.push_back(held);
        state.SetIterationTime(held);
    }
    shell.report(state);
    std::ofstream(release).put('\n');
}
BENCHMARK(BM_DispatchHold_open_url_in_system_browser)->Arg(1)->Arg(4)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// An image server that answers after `delay`, as a slow art host does (one that never answers
// keeps the download for its whole 90-second time-out).
testing::LoopbackServer slow_image_server(std::chrono::milliseconds delay) {
    return testing::LoopbackServer({{{"", delay}, {testing::LoopbackServer::head(200, 4) + "JPEG", {}}}});
}

// A game of its own each time: a cover once cached is never downloaded again.
Json artwork_body(const testing::LoopbackServer& server) {
    static int games = 0;
    return {{"input", {{"gameId", "bench-art-" + std::to_string(games++)}, {"coverUrl", server.base_url() + "/cover.jpg"}}}};
}

void BM_DispatchHold_cache_game_artwork(benchmark::State& state) {
    bench::bench_home();
    testing::LoopbackServer server = slow_image_server(std::chrono::milliseconds(state.range(0)));
    Shell shell;
    for (auto _ : state) shell.timed_call(state, "cache_game_artwork", artwork_body(server));
    shell.report(state);
}
BENCHMARK(BM_DispatchHold_cache_game_artwork)->Arg(100)->Arg(400)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// A cheap call that arrives just after an art download began: from its arrival to its reply.
// When the dispatcher runs the download itself, the cheap call waits in the window's queue for it.
void BM_CheapReplyDuringArtDownload(benchmark::State& state) {
    bench::bench_home();
    testing::LoopbackServer server = slow_image_server(std::chrono::milliseconds(state.range(0)));
    Shell shell;
    for (auto _ : state) {
        auto slow_reply = std::make_shared<std::promise<main_app::CommandResult>>();
        auto cheap_reply = std::make_shared<std::promise<main_app::CommandResult>>();
        std::future<main_app::CommandResult> slow_done = slow_reply->get_future();
        std::future<main_app::CommandResult> cheap_done = cheap_reply->get_future();
        main_app::CommandCall slow = shell.call("cache_game_artwork", artwork_body(server), slow_reply);
        main_app::CommandCall cheap = shell.call("diag_get_correlation_id", Json::object(), cheap_reply);
        const auto arrived = Clock::now();
        main_app::dispatch_invoke(slow);
        main_app::dispatch_invoke(cheap);
        const main_app::CommandResult r = cheap_done.get();
        const auto answered = Clock::now();
        if (!r) state.SkipWithError(r.error().c_str());
        slow_done.wait();
        const double waited = std::chrono::duration<double>(answered - arrived).count();
        shell.holds.push_back(waited);
        state.SetIterationTime(waited);
    }
    shell.report(state);
}
BENCHMARK(BM_CheapReplyDuringArtDownload)->Arg(100)->Arg(400)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
