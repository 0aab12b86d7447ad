#include "offline_store/telemetry_queue.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "diagnostics/log_writer.hpp"
#include "offline_store/sealed_payload.hpp"

namespace quillmar::offline_store {

namespace {

constexpr const char* kQueueLogModule = "shell.offline";

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return r;
}

void log_queue_event(const char* event, const TelemetryQueueStatus& status, Json context) {
    const bool deep = status.pending >= kWarnPendingDepth;
    context["pendingDepth"] = status.pending;
    if (status.oldest_pending_age_ms) context["oldestPendingAgeMs"] = *status.oldest_pending_age_ms;
    (void)diagnostics::write_log_record(deep ? "WARN" : "DEBUG", kQueueLogModule, event,
                                        deep ? std::optional<std::string>("QM-SHELL-OFFLINE-001") : std::nullopt,
                                        std::move(context));
}

Result<std::int64_t> scalar_i64(sqlite::Connection& db, const char* sql) {
    sqlite::Statement st = QM_TRY(db.prepare(sql));
    if (!QM_TRY(st.step())) return err("query returned no row");
    return st.column_i64(0);
}

// Reads one fetched row; an error says what kept it from being read.
Result<TelemetryRow> read_row(const sqlite::Statement& st, const OfflineKey& key, std::int64_t id) {
    TelemetryRow row;
    row.id = id;
    row.event_type = QM_TRY(st.column_text(1));
    const std::string stored = QM_TRY(st.column_text(2));
    row.created_at = QM_TRY(st.column_i64(3));
    row.payload_json = QM_TRY(decrypt_payload(key, stored));
    return row;
}

constexpr const char* kFetch =
    "SELECT id, event_type, payload_json, created_at FROM telemetry_queue WHERE synced = 0 ORDER BY id ASC LIMIT ?1";

// Runs the fetch once. Rows that cannot be read or unsealed are left in the table, added to
// `bad` with their reason and skipped, so that one damaged row never blocks the queue.
Result<std::vector<TelemetryRow>> fetch_once(sqlite::Connection& db, const OfflineKey& key, std::int64_t limit,
                                             std::map<std::int64_t, std::string>& bad) {
    sqlite::Statement st = QM_TRY(db.prepare(kFetch));
    QM_TRY(st.bind_i64(1, limit));
    std::vector<TelemetryRow> rows;
    while (QM_TRY(st.step())) {
        const std::int64_t id = QM_TRY(st.column_i64(0));
        auto row = read_row(st, key, id);
        if (row) rows.push_back(std::move(*row));
        else bad.emplace(id, row.error());
    }
    return rows;
}

// Sets `synced` of these rows to a value of their own: never sent, never fetched again.
constexpr std::int64_t kSetAside = 2;

Status set_synced(sqlite::Connection& db, std::span<const std::int64_t> ids, std::int64_t value) {
    // The value is one of ours, written in the text so every variable is left for the ids.
    std::string sql = "UPDATE telemetry_queue SET synced = " + std::to_string(value) + " WHERE id IN (";
    for (std::size_t k = 0; k < ids.size(); ++k) sql += k == 0 ? "?" : ",?";
    sql += ")";
    sqlite::Statement st = QM_TRY(db.prepare(sql));
    for (std::size_t k = 0; k < ids.size(); ++k) QM_TRY(st.bind_i64(static_cast<int>(k + 1), ids[k]));
    return st.run();
}

Status set_aside(sqlite::Connection& db, const std::map<std::int64_t, std::string>& bad) {
    std::vector<std::int64_t> ids;
    for (const auto& entry : bad) ids.push_back(entry.first);
    // In slices, as a fetch of every row may find more than one statement can name.
    constexpr std::size_t kSlice = 1000;
    for (std::size_t at = 0; at < ids.size(); at += kSlice) {
        QM_TRY(set_synced(db, std::span(ids).subspan(at, std::min(kSlice, ids.size() - at)), kSetAside));
    }
    return ok_status();
}

}  // namespace

OrderedJson to_json(const TelemetryRow& row) {
    OrderedJson j = OrderedJson::object();
    j["id"] = row.id;
    j["eventType"] = row.event_type;
    j["payloadJson"] = row.payload_json;
    j["createdAt"] = row.created_at;
    return j;
}

OrderedJson to_json(const TelemetryQueueStatus& status) {
    OrderedJson j = OrderedJson::object();
    j["pending"] = status.pending;
    j["oldestPendingAgeMs"] = status.oldest_pending_age_ms ? OrderedJson(*status.oldest_pending_age_ms) : OrderedJson();
    return j;
}

Result<TelemetryQueueStatus> queue_status(sqlite::Connection& db) {
    TelemetryQueueStatus status;
    // Kept by the database on every change of a row, so no status reads the whole queue.
    status.pending = QM_TRY(scalar_i64(db, "SELECT pending FROM telemetry_queue_depth WHERE id = 1"));
    sqlite::Statement st = QM_TRY(db.prepare("SELECT MIN(created_at) FROM telemetry_queue WHERE synced = 0"));
    if (!QM_TRY(st.step())) return err("query returned no row");
    const std::optional<std::int64_t> oldest = QM_TRY(st.column_optional_i64(0));
    if (oldest) status.oldest_pending_age_ms = saturating_sub(now_unix_ms(), *oldest);
    return status;
}

Result<std::int64_t> enqueue_telemetry(OfflineDb& store, std::string_view event_type, std::string_view payload) {
    auto guard = store.lock.lock();
    if (guard.poisoned()) return err(support::kPoisonedLockText);
    if (!store.db) return err(kNoActiveUserText);
    sqlite::Connection& db = *store.db;

    const std::string sealed = QM_TRY(encrypt_payload(store.key, payload));
    const std::int64_t created_at = now_unix_ms();
    sqlite::Statement insert =
        QM_TRY(db.prepare("INSERT INTO telemetry_queue (event_type, payload_json, created_at) VALUES (?1, ?2, ?3)"));
    QM_TRY(insert.bind_text(1, event_type));
    QM_TRY(insert.bind_text(2, sealed));
    QM_TRY(insert.bind_i64(3, created_at));
    QM_TRY(insert.run());
    const std::int64_t row_id = db.last_insert_rowid();

    const TelemetryQueueStatus status = QM_TRY(queue_status(db));
    // Heartbeats come often: only every tenth depth is worth a record.
    if (event_type == "heartbeat" && status.pending % 10 != 0) return row_id;
    log_queue_event("telemetry_enqueued", status, Json{{"eventType", event_type}, {"rowId", row_id}});
    return row_id;
}

Result<std::vector<TelemetryRow>> get_pending_telemetry(OfflineDb& store, std::int64_t limit) {
    auto guard = store.lock.lock();
    if (guard.poisoned()) return err(support::kPoisonedLockText);
    if (!store.db) return err(kNoActiveUserText);
    sqlite::Connection& db = *store.db;

    std::map<std::int64_t, std::string> bad;
    std::vector<TelemetryRow> rows = QM_TRY(fetch_once(db, store.key, limit, bad));
    // Skipped rows took places of the batch: ask again for that many more until no new bad
    // row turns up, so a full batch still comes back when enough good rows are pending.
    std::size_t known_bad = 0;
    while (limit > 0 && bad.size() > known_bad && rows.size() < static_cast<std::uint64_t>(limit)) {
        known_bad = bad.size();
        const std::int64_t widened = saturating_sub(limit, -static_cast<std::int64_t>(known_bad));
        rows = QM_TRY(fetch_once(db, store.key, widened, bad));
    }
    // An unreadable row stays so (its bytes or the key are gone): it is set aside once, named
    // once, and no longer counts as pending. It is kept, not deleted, like every queued row.
    if (!bad.empty()) QM_TRY(set_aside(db, bad));
    for (const auto& [id, reason] : bad) {
        (void)diagnostics::write_log_record("WARN", kQueueLogModule, "telemetry_row_unreadable", std::nullopt,
                                            Json{{"message", reason}, {"rowId", id}});
    }

    const TelemetryQueueStatus status = QM_TRY(queue_status(db));
    log_queue_event("telemetry_batch_fetched", status,
                    Json{{"batchSize", rows.size()}, {"limit", limit}});
    return rows;
}

Status mark_telemetry_synced(OfflineDb& store, std::span<const std::int64_t> ids) {
    if (ids.empty()) return ok_status();
    auto guard = store.lock.lock();
    if (guard.poisoned()) return err(support::kPoisonedLockText);
    if (!store.db) return err(kNoActiveUserText);
    sqlite::Connection& db = *store.db;

    QM_TRY(set_synced(db, ids, 1));

    const TelemetryQueueStatus status = QM_TRY(queue_status(db));
    log_queue_event("telemetry_marked_synced", status, Json{{"syncedCount", ids.size()}});
    return ok_status();
}

Result<TelemetryQueueStatus> telemetry_queue_status(OfflineDb& store) {
    auto guard = store.lock.lock();
    if (guard.poisoned()) return err(support::kPoisonedLockText);
    if (!store.db) return TelemetryQueueStatus{};
    return queue_status(*store.db);
}

}  // namespace quillmar::offline_store
