/*
 * Saves and loads the library list in the library_cache table, with each entry's data encrypted
 * under the store's key. set_library parses the text first, then takes the store's lock, replaces
 * the rows through save_rows and logs the result; get_library takes the same lock and decrypts the
 * rows in rowid order.
 */
#include "offline_store/library_cache.hpp"

#include "diagnostics/log_writer.hpp"
#include "offline_store/cached_library_row.hpp"
#include "offline_store/sealed_payload.hpp"
#include "platform/clock.hpp"

namespace quillmar::offline_store {

namespace {

// Called with the store's lock held.
Status save_rows(OfflineDb& store, const std::vector<CachedLibraryRow>& rows) {
    if (!store.db) return err(kNoActiveUserText);
    sqlite::Connection& db = *store.db;

    // Read once, so the rows of one save share one time.
    const std::int64_t updated_at = now_unix_ms();
    sqlite::Transaction tx = QM_TRY(sqlite::Transaction::begin(db));
    // The delete and the inserts share one transaction, so the old list goes and the new one
    // appears together at the commit.
    QM_TRY(db.execute_batch("DELETE FROM library_cache"));
    sqlite::Statement insert = QM_TRY(db.prepare(
        "INSERT INTO library_cache (user_game_id, game_id, data_json, updated_at) VALUES (?1, ?2, ?3, ?4)"));
    for (const CachedLibraryRow& row : rows) {
        const std::string sealed = QM_TRY(encrypt_payload(store.key, row.data_json));
        QM_TRY(insert.bind_text(1, row.user_game_id));
        QM_TRY(insert.bind_text(2, row.game_id));
        QM_TRY(insert.bind_text(3, sealed));
        QM_TRY(insert.bind_i64(4, updated_at));
        QM_TRY(insert.run());
    }
    return tx.commit();
}

}  // namespace

Status set_library(OfflineDb& store, std::string_view entries_json) {
    // Parsed before the lock is taken, so malformed text fails without waiting for the store or
    // changing it.
    const std::vector<CachedLibraryRow> rows = QM_TRY(parse_cached_library_rows(entries_json));
    // An empty list never clears the cache.
    if (rows.empty()) return ok_status();

    // Held through the records too, as every operation on the store: they describe this save.
    auto guard = store.lock.lock();
    if (guard.poisoned()) return err(support::kPoisonedLockText);
    // The clock starts once the lock is held, so neither parsing nor waiting counts as save time.
    const platform::SteadyTime start = platform::steady_now();
    QM_TRY(save_rows(store, rows));
    const std::uint64_t duration_ms = platform::elapsed_whole_ms(start, platform::steady_now());

    const Json context{{"durationMs", duration_ms}, {"rowCount", rows.size()}};
    (void)diagnostics::write_log_record("INFO", "shell.offline", "library_cache_saved", std::nullopt, context);
    // Either limit is enough: 2000 rows saved in 40 ms still log the warning, in addition to the
    // record above. A failed log write does not fail the save.
    if (rows.size() >= kSlowSaveRows || duration_ms >= kSlowSaveMs) {
        (void)diagnostics::write_log_record("WARN", "shell.offline", "library_cache_save_slow",
                                            std::string("QM-SHELL-OFFLINE-002"), context);
    }
    return ok_status();
}

Result<std::vector<std::string>> get_library(OfflineDb& store) {
    auto guard = store.lock.lock();
    if (guard.poisoned()) return err(support::kPoisonedLockText);
    // Reading without an active user is no error, unlike saving.
    if (!store.db) return std::vector<std::string>{};

    sqlite::Statement st = QM_TRY(store.db->prepare("SELECT data_json FROM library_cache ORDER BY rowid"));
    std::vector<std::string> out;
    while (QM_TRY(st.step())) {
        const std::string stored = QM_TRY(st.column_text(0));
        // One entry that cannot be decrypted fails the whole call; no partial list is returned.
        out.push_back(QM_TRY(decrypt_payload(store.key, stored)));
    }
    return out;
}

}  // namespace quillmar::offline_store
