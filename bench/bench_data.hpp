#pragma once
// What several benchmarks feed the shell: a throw-away home for the whole run (with the log
// writer started in it), the web UI's library entries, and a fake process table.
//
//   bench::bench_home();                                   // HOME and XDG_* point into it
//   std::string text = bench::library_entries_text(10000); // offline_set_library's entriesJson
//   auto procs = bench::fake_process_table(5000);          // a launched tree in its last 50 pids
//   bench::fill_pending_telemetry(store, payload, 10000);  // a queue that many events deep
#include <cstdlib>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "common/test_home.hpp"
#include "diagnostics/log_writer.hpp"
#include "offline_store/offline_db.hpp"
#include "offline_store/sealed_payload.hpp"
#include "platform/process_table.hpp"
#include "support/json.hpp"

namespace quillmar::bench {

// Made on first use, removed when the run ends; the log writer logs into its data folder.
inline const testing::TestHome& bench_home() {
    static const testing::TestHome* home = [] {
        auto* h = new testing::TestHome("qm-bench");
        if (!diagnostics::init_diagnostics("1.2.3", "production", "windows-x86_64",
                                           "0b7c2f4e-9a1d-4c3b-8e2f-5d6a7b8c9d0e")) {
            std::abort();
        }
        std::atexit([] { delete home; });
        return h;
    }();
    return *home;
}

// One library entry's data as the web UI keeps it: about 1.4 KB of JSON.
inline std::string library_entry_data(int i) {
    Json d = {{"id", "ug-" + std::to_string(i)},
              {"gameId", "game-" + std::to_string(i)},
              {"title", "The Long Road Home: Definitive Edition " + std::to_string(i)},
              {"platform", i % 2 ? "steam" : "epic"},
              {"steamAppId", 400000 + i},
              {"playtimeMinutes", i * 7 % 5000},
              {"lastPlayedAt", "2026-11-30T18:22:05.123Z"},
              {"coverUrl", "https://cdn.example.com/covers/" + std::to_string(i) + "/cover_600x900_2x.jpg"},
              {"headerUrl", "https://cdn.example.com/headers/" + std::to_string(i) + "/header_1920x620.jpg"},
              {"tags", {"rpg", "open-world", "story-rich", "singleplayer", "atmospheric", "exploration"}},
              {"description", std::string(760, 'a' + i % 26)},
              {"achievements", {{"unlocked", i % 50}, {"total", 50}}},
              {"installed", i % 3 == 0}};
    return d.dump();
}

inline std::vector<std::string> library_entries_data(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(library_entry_data(i));
    return out;
}

// offline_set_library's "entriesJson" for these entries.
inline std::string library_entries_text(const std::vector<std::string>& data) {
    Json list = Json::array();
    for (std::size_t i = 0; i < data.size(); ++i) {
        list.push_back({{"userGameId", "ug-" + std::to_string(i)}, {"gameId", "game-" + std::to_string(i)},
                        {"dataJson", data[i]}});
    }
    return list.dump();
}
inline std::string library_entries_text(int n) { return library_entries_text(library_entries_data(n)); }

// `n` pending telemetry events added to the store's queue in one transaction, sealed as the
// store seals them (enqueued one by one, each would commit and count the queue).
inline void fill_pending_telemetry(offline_store::OfflineDb& store, const std::string& payload, int n) {
    std::string sealed = *offline_store::encrypt_payload(store.key, payload);
    sqlite3* db = store.db->handle();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO telemetry_queue (event_type, payload_json, created_at) VALUES ('heartbeat', ?1, 1)",
                       -1, &st, nullptr);
    for (int i = 0; i < n; ++i) {
        sqlite3_bind_text(st, 1, sealed.data(), static_cast<int>(sealed.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Pids 1..n: unrelated services, and a launched tree in the last 50 pids (its root under pid 1,
// each child under the one before).
inline std::vector<platform::ProcessInfo> fake_process_table(std::size_t n) {
    const platform::Pid root = static_cast<platform::Pid>(n) - 49;
    std::vector<platform::ProcessInfo> out;
    for (platform::Pid pid = 1; pid <= n; ++pid) {
        std::optional<platform::Pid> parent;
        std::string exe;
        if (pid >= root) {
            parent = pid == root ? 1 : pid - 1;
            exe = "C:\\Riot Games\\VALORANT\\live\\Part" + std::to_string(pid) + ".exe";
        } else {
            parent = pid > 1 ? std::optional<platform::Pid>(pid / 2) : std::nullopt;
            exe = "C:\\Program Files\\Vendor " + std::to_string(pid % 97) + "\\Service" + std::to_string(pid) + ".exe";
        }
        out.push_back({pid, parent, exe, std::nullopt});
    }
    return out;
}

// A process source over that table, for platform::ScopedProcessSource.
inline platform::ProcessSource fake_process_source(const std::vector<platform::ProcessInfo>& procs) {
    return {.list_all = [&procs] { return procs; },
            .read_one = [&procs](platform::Pid pid) -> std::optional<platform::ProcessInfo> {
                if (pid >= 1 && pid <= procs.size()) return procs[pid - 1];
                return std::nullopt;
            }};
}

}  // namespace quillmar::bench
