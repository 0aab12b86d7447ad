#pragma once
// A throw-away home and a diagnostics state of its own per test (the log in a folder outside the
// application-data root, which tests remove, and read from a mark, so only the records of the
// steps that follow it count), a controllable wall clock and a frozen monotonic clock (every
// duration reads 0 ms), and raw SQLite access to the files the store writes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/log_records.hpp"
#include "common/test_home.hpp"
#include "diagnostics/log_writer.hpp"
#include "offline_store/offline_db.hpp"
#include "platform/clock.hpp"
#include "support/json.hpp"

namespace quillmar::testing {

namespace fs = std::filesystem;

inline constexpr offline_store::OfflineKey kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

class OfflineTest : public ::testing::Test {
private:
    // First, so the store is gone before the home and the state are.
    TestHome home_{"qm-offline"};
    TempDir log_home_{"qm-offline-logs"};
    FreshState fresh_;

protected:
    OfflineTest()
        : clock_({.system_now = [this] { return wall_; }, .steady_now = [] { return platform::SteadyTime{}; }}) {
        {
            ScopedEnv data("XDG_DATA_HOME", log_home_.path().c_str());
            EXPECT_EQ(start_diagnostics(), "");
        }
        log_.mark();
    }

    fs::path root() const { return home_.app_data(); }
    fs::path user_db(const std::string& id) const { return root() / "users" / id / "quillmar_offline.db"; }
    fs::path legacy_db() const { return root() / "quillmar_offline.db"; }
    fs::path marker() const { return root() / "settings" / "offline_legacy_migrated"; }

    // Sets the wall clock to `ms` after the epoch.
    void set_wall_ms(std::int64_t ms) { wall_ = platform::SystemTime(std::chrono::milliseconds(ms)); }

    // Records written since the test began (or since the last call of mark_log).
    std::vector<std::string> records() const {
        std::vector<std::string> out;
        for (const Json& rec : log_.added()) out.push_back(record_summary(rec));
        return out;
    }
    // Records of the module "shell.offline" only.
    std::vector<std::string> offline_records() const {
        std::vector<std::string> out;
        for (const std::string& r : records()) {
            if (r.find(" shell.offline ") != std::string::npos) out.push_back(r);
        }
        return out;
    }
    void mark_log() { log_.mark(); }

    offline_store::OfflineDb store_{kKey};

private:
    LogRecordsSince log_{{}, log_home_.path() / "Quillmar" / "logs" / "app.log"};
    platform::SystemTime wall_ = platform::SystemTime(std::chrono::milliseconds(1'700'000'000'000));
    platform::ScopedClock clock_;
};

// Direct access to a database file, beside the store, for fixtures and checks.
class RawDb {
public:
    explicit RawDb(const fs::path& p) {
        fs::create_directories(p.parent_path());
        if (sqlite3_open(p.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql) {
        char* msg = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (msg ? msg : "");
            sqlite3_free(msg);
        }
    }
    // Every row of a query, its columns as text ("NULL" for null), joined by "|".
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) row += "|";
                const auto* t = sqlite3_column_text(st, c);
                row += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// The store's schema, for databases made by a test as older versions left them.
inline constexpr const char* kSchemaSql =
    "CREATE TABLE library_cache (user_game_id TEXT PRIMARY KEY, game_id TEXT NOT NULL, "
    "data_json TEXT NOT NULL, updated_at INTEGER NOT NULL);"
    "CREATE TABLE telemetry_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, event_type TEXT NOT NULL, "
    "payload_json TEXT NOT NULL, created_at INTEGER NOT NULL, synced INTEGER NOT NULL DEFAULT 0);";

}  // namespace quillmar::testing
