// The offline store's hot paths: saving the library (parse, seal, replace in one transaction)
// against a raw SQLite insert of the same rows, queueing telemetry and fetching a batch.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_data.hpp"
#include "offline_store/cached_library_row.hpp"
#include "offline_store/library_cache.hpp"
#include "offline_store/sealed_payload.hpp"
#include "offline_store/offline_db.hpp"
#include "offline_store/telemetry_queue.hpp"
#include "support/json.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quillmar;

constexpr offline_store::OfflineKey kKey = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6,
                                            7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2};

// A private application-data root for the whole run.
const fs::path& data_home() {
    static const fs::path home = [] {
        std::string templ = (fs::temp_directory_path() / "qm-offline-bench-XXXXXX").string();
        if (!::mkdtemp(templ.data())) std::abort();
        ::setenv("XDG_DATA_HOME", templ.c_str(), 1);
        return fs::path(templ);
    }();
    return home;
}

using bench::library_entries_data;
using bench::library_entries_text;

void BM_offline_set_library(benchmark::State& state) {
    (void)data_home();
    const auto data = library_entries_data(static_cast<int>(state.range(0)));
    const std::string text = library_entries_text(data);
    offline_store::OfflineDb store(kKey);
    if (!offline_store::switch_user(store, "bench-library")) state.SkipWithError("switch failed");
    for (auto _ : state) {
        Status s = offline_store::set_library(store, text);
        if (!s) state.SkipWithError(s.error().c_str());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_offline_set_library)->Arg(2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reading the library back: every row's payload opened again.
void BM_offline_get_library(benchmark::State& state) {
    (void)data_home();
    offline_store::OfflineDb store(kKey);
    if (!offline_store::switch_user(store, "bench-get-" + std::to_string(state.range(0)))) state.SkipWithError("switch");
    if (!offline_store::set_library(store, library_entries_text(static_cast<int>(state.range(0))))) {
        state.SkipWithError("save failed");
    }
    for (auto _ : state) {
        auto rows = offline_store::get_library(store);
        if (!rows || rows->size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_offline_get_library)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The save's parts that are not SQLite: reading the entries text and sealing every entry.
void BM_parse_entries(benchmark::State& state) {
    const std::string text = library_entries_text(library_entries_data(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(offline_store::parse_cached_library_rows(text));
}
BENCHMARK(BM_parse_entries)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_seal_entries(benchmark::State& state) {
    const auto data = library_entries_data(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const auto& d : data) benchmark::DoNotOptimize(offline_store::encrypt_payload(kKey, d));
    }
}
BENCHMARK(BM_seal_entries)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor: the same rows, unsealed, replaced in one transaction with one prepared INSERT,
// on a file opened like the store's (WAL).
// Arg 1 = 1: the rows are sealed beforehand (outside the timing), so the same bytes are stored
// as by the store.
void BM_raw_sqlite_insert(benchmark::State& state) {
    const fs::path path = data_home() / ("raw" + std::to_string(state.range(1)) + ".db");
    auto data = library_entries_data(static_cast<int>(state.range(0)));
    if (state.range(1)) {
        for (auto& d : data) d = *offline_store::encrypt_payload(kKey, d);
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS library_cache (user_game_id TEXT PRIMARY "
                 "KEY, game_id TEXT NOT NULL, data_json TEXT NOT NULL, updated_at INTEGER NOT NULL);",
                 nullptr, nullptr, nullptr);
    std::vector<std::string> ids, games;
    for (std::size_t i = 0; i < data.size(); ++i) {
        ids.push_back("ug-" + std::to_string(i));
        games.push_back("game-" + std::to_string(i));
    }
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN DEFERRED; DELETE FROM library_cache;", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO library_cache (user_game_id, game_id, data_json, updated_at) VALUES (?1, "
                           "?2, ?3, ?4)",
                           -1, &st, nullptr);
        for (std::size_t i = 0; i < data.size(); ++i) {
            sqlite3_bind_text(st, 1, ids[i].data(), static_cast<int>(ids[i].size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, games[i].data(), static_cast<int>(games[i].size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 3, data[i].data(), static_cast<int>(data[i].size()), SQLITE_STATIC);
            sqlite3_bind_int64(st, 4, 1'700'000'000'000);
            if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_raw_sqlite_insert)->ArgsProduct({{2000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);

// 10,000 enqueues, each with its status queries, into a fresh queue.
void BM_enqueue_telemetry_10000(benchmark::State& state) {
    (void)data_home();
    const std::string payload = R"({"sessionId":"6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f","gameId":"game-42","elapsedMs":60000})";
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        offline_store::OfflineDb store(kKey);
        if (!offline_store::switch_user(store, "bench-enqueue-" + std::to_string(run++))) state.SkipWithError("switch");
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i) {
            auto id = offline_store::enqueue_telemetry(store, "heartbeat", payload);
            if (!id) state.SkipWithError(id.error().c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_enqueue_telemetry_10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One enqueue onto a queue that already holds N pending events: its cost must not grow with N.
void BM_enqueue_telemetry_onto(benchmark::State& state) {
    (void)data_home();
    offline_store::OfflineDb store(kKey);
    if (!offline_store::switch_user(store, "bench-enqueue-onto-" + std::to_string(state.range(0)))) {
        state.SkipWithError("switch");
    }
    const std::string payload = R"({"sessionId":"6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f","gameId":"game-42"})";
    bench::fill_pending_telemetry(store, payload, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto id = offline_store::enqueue_telemetry(store, "heartbeat", payload);
        if (!id) state.SkipWithError(id.error().c_str());
    }
}
BENCHMARK(BM_enqueue_telemetry_onto)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A batch of 50 from a queue of 10,000 pending events.
void BM_fetch_pending_50(benchmark::State& state) {
    (void)data_home();
    offline_store::OfflineDb store(kKey);
    if (!offline_store::switch_user(store, "bench-fetch")) state.SkipWithError("switch");
    const std::string payload = R"({"sessionId":"6f1c2d3e-4b5a-4c6d-8e7f-9a0b1c2d3e4f","gameId":"game-42"})";
    // Filled in one transaction: 10,000 enqueues one by one would take minutes (each commits
    // and counts the queue; that cost is BM_enqueue_telemetry_10000's).
    bench::fill_pending_telemetry(store, payload, 10000);
    for (auto _ : state) {
        auto rows = offline_store::get_pending_telemetry(store, 50);
        if (!rows || rows->size() != 50) state.SkipWithError("fetch failed");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_fetch_pending_50)->Unit(benchmark::kMicrosecond);

}  // namespace
