#include "offline_store/offline_db.hpp"

#include <chrono>
#include <fstream>
#include <system_error>
#include <vector>

#include "app_data/app_data_root.hpp"
#include "diagnostics/log_writer.hpp"
#include "offline_store/sealed_payload.hpp"
#include "platform/app_data_dir.hpp"
#include "platform/atomic_file.hpp"
#include "platform/clock.hpp"
#include "platform/private_files.hpp"
#include "support/os_error.hpp"
#include "support/text.hpp"

namespace quillmar::offline_store {

namespace fs = std::filesystem;

namespace {

constexpr const char* kModule = "shell.offline";

void log_info(const char* event, std::optional<Json> context = std::nullopt) {
    (void)diagnostics::write_log_record("INFO", kModule, event, std::nullopt, std::move(context));
}

// Existence as the switch sees it: metadata that cannot be read counts as missing.
bool file_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec) && !ec;
}

// Folders below the root, each readable by the user only.
Status create_folders(const fs::path& dir) {
    const fs::path root = QM_TRY(app_data::resolve_app_data_root());
    return platform::create_private_dir_all(dir, root);
}

Status rename_file(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) return err(support::os_error_text(ec));
    return ok_status();
}

fs::path wal_path_of(const fs::path& db_path) { return fs::path(db_path.string() + "-wal"); }

// Folds the write-ahead log into the main file, so that copying or moving the main file alone
// carries every committed row.
Status checkpoint(const fs::path& db_path) {
    sqlite::Connection c = QM_TRY(sqlite::Connection::open(db_path));
    return c.execute_batch("PRAGMA wal_checkpoint(TRUNCATE);");
}

// The first line of a quick check: "ok" for a sound file (or table), or what is wrong with it.
std::string quick_check(sqlite::Connection& c, std::string_view pragma = "PRAGMA quick_check;") {
    auto st = c.prepare(pragma);
    if (!st) return st.error();
    auto row = st->step();
    if (!row) return row.error();
    if (!*row) return "no result";
    auto text = st->column_text(0);
    return text ? *text : text.error();
}

// Refreshes the backup beside an existing database. A file that fails its quick check never
// replaces the previous backup: that copy may be the last good one.
Status refresh_backup(const fs::path& db_path) {
    const fs::path backup = backup_path_of(db_path);
    std::string check;
    {
        sqlite::Connection c = QM_TRY(sqlite::Connection::open(db_path));
        QM_TRY(c.execute_batch("PRAGMA wal_checkpoint(TRUNCATE);"));
        check = quick_check(c);
    }
    if (check != "ok") {
        (void)diagnostics::write_log_record("WARN", kModule, "offline_db_backup_skipped", std::nullopt,
                                            Json{{"quickCheck", check}});
        return ok_status();
    }
    // A copy cut short never stands in for the backup.
    return platform::replace_file_with_copy(backup, db_path);
}

// One-time move of the single database of older versions into the first user's folder.
Status migrate_legacy_db(std::string_view id) {
    const fs::path root = QM_TRY(app_data::resolve_app_data_root());
    if (file_exists(root / kLegacyMarkerRelative)) return ok_status();
    const fs::path new_path = QM_TRY(user_db_path(id));
    if (file_exists(new_path)) return write_legacy_migration_marker();
    const fs::path legacy = QM_TRY(app_data::resolve_app_data_root()) / kDbFileName;
    if (!file_exists(legacy)) return write_legacy_migration_marker();

    // Older versions ran in WAL mode too: rows committed only to the log would stay behind
    // when the main file moves alone. When the log cannot be folded in, it moves as well.
    const bool folded = checkpoint(legacy).ok();
    QM_TRY(create_folders(new_path.parent_path()));
    if (!folded && file_exists(wal_path_of(legacy))) QM_TRY(rename_file(wal_path_of(legacy), wal_path_of(new_path)));
    QM_TRY(rename_file(legacy, new_path));
    const fs::path legacy_backup = backup_path_of(legacy);
    if (file_exists(legacy_backup)) (void)rename_file(legacy_backup, backup_path_of(new_path));
    QM_TRY(write_legacy_migration_marker());
    log_info("offline_legacy_db_migrated");
    return ok_status();
}

struct PayloadRow {
    std::string user_game_id;  // library rows
    std::int64_t id = 0;       // telemetry rows
    std::string payload;
};

// Collects every row of `sql` (key, payload); rows whose columns do not read as expected are
// skipped, an error while stepping fails the collection.
Result<std::vector<PayloadRow>> collect_rows(sqlite::Connection& db, std::string_view sql, bool integer_key) {
    sqlite::Statement st = QM_TRY(db.prepare(sql));
    std::vector<PayloadRow> rows;
    while (QM_TRY(st.step())) {
        PayloadRow row;
        if (integer_key) {
            auto id = st.column_i64(0);
            if (!id) continue;
            row.id = *id;
        } else {
            auto key = st.column_text(0);
            if (!key) continue;
            row.user_game_id = std::move(*key);
        }
        auto payload = st.column_text(1);
        if (!payload) continue;
        row.payload = std::move(*payload);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool is_sealed(std::string_view text) { return support::starts_with(text, kSealedPrefix); }

// A table whose payload column older versions wrote plain: the rows' (key, payload) and the
// update that stores one sealed payload (?1) by its key (?2).
struct PayloadTable {
    const char* select;
    const char* update;
    bool integer_key;
};

// Seals the plain payloads of one table; the number sealed.
Result<std::int64_t> seal_plain_rows(sqlite::Connection& db, const OfflineKey& key, const PayloadTable& table) {
    auto rows = QM_TRY(collect_rows(db, table.select, table.integer_key));
    if (rows.empty()) return std::int64_t{0};
    sqlite::Statement update = QM_TRY(db.prepare(table.update));
    std::int64_t count = 0;
    for (const PayloadRow& row : rows) {
        if (is_sealed(row.payload)) continue;
        const std::string sealed = QM_TRY(encrypt_payload(key, row.payload));
        QM_TRY(update.bind_text(1, sealed));
        QM_TRY(table.integer_key ? update.bind_i64(2, row.id) : update.bind_text(2, row.user_game_id));
        QM_TRY(update.run());
        ++count;
    }
    return count;
}

// Seals the plain payloads older versions left, all in one transaction: either every plain
// row is sealed or none is.
Result<std::int64_t> seal_plain_payloads(sqlite::Connection& db, const OfflineKey& key) {
    static constexpr PayloadTable kTables[] = {
        {"SELECT user_game_id, data_json FROM library_cache",
         "UPDATE library_cache SET data_json = ?1 WHERE user_game_id = ?2", false},
        {"SELECT id, payload_json FROM telemetry_queue", "UPDATE telemetry_queue SET payload_json = ?1 WHERE id = ?2",
         true},
    };
    sqlite::Transaction tx = QM_TRY(sqlite::Transaction::begin(db));
    std::int64_t count = 0;
    for (const PayloadTable& table : kTables) count += QM_TRY(seal_plain_rows(db, key, table));
    QM_TRY(tx.commit());
    return count;
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS library_cache ("
    "user_game_id TEXT PRIMARY KEY, "
    "game_id TEXT NOT NULL, "
    "data_json TEXT NOT NULL, "
    "updated_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS telemetry_queue ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "event_type TEXT NOT NULL, "
    "payload_json TEXT NOT NULL, "
    "created_at INTEGER NOT NULL, "
    "synced INTEGER NOT NULL DEFAULT 0);"
    // At most one row: the user's open play session (play_session.hpp).
    "CREATE TABLE IF NOT EXISTS play_session ("
    "id INTEGER PRIMARY KEY CHECK (id = 1), "
    "session_json TEXT NOT NULL, "
    "saved_monotonic_ms INTEGER NOT NULL, "
    "boot_id TEXT NOT NULL);";

// What keeps the queue's status and its fetch from reading every row: the number of pending rows,
// kept by the database itself on every change of a row (whoever writes it), and the pending rows
// indexed by age and by id. A database of an earlier version gains them, and its count, once.
constexpr const char* kQueueDepthSchema =
    "CREATE TABLE IF NOT EXISTS telemetry_queue_depth ("
    "id INTEGER PRIMARY KEY CHECK (id = 1), "
    "pending INTEGER NOT NULL);"
    "CREATE TRIGGER IF NOT EXISTS telemetry_queue_depth_on_insert AFTER INSERT ON telemetry_queue "
    "WHEN NEW.synced = 0 BEGIN UPDATE telemetry_queue_depth SET pending = pending + 1; END;"
    "CREATE TRIGGER IF NOT EXISTS telemetry_queue_depth_on_update AFTER UPDATE OF synced ON telemetry_queue "
    "WHEN (OLD.synced = 0) <> (NEW.synced = 0) BEGIN "
    "UPDATE telemetry_queue_depth SET pending = pending + CASE WHEN NEW.synced = 0 THEN 1 ELSE -1 END; END;"
    "CREATE TRIGGER IF NOT EXISTS telemetry_queue_depth_on_delete AFTER DELETE ON telemetry_queue "
    "WHEN OLD.synced = 0 BEGIN UPDATE telemetry_queue_depth SET pending = pending - 1; END;"
    "CREATE INDEX IF NOT EXISTS telemetry_queue_pending_by_age ON telemetry_queue (created_at) WHERE synced = 0;"
    "CREATE INDEX IF NOT EXISTS telemetry_queue_pending_by_id ON telemetry_queue (id) WHERE synced = 0;"
    "INSERT INTO telemetry_queue_depth (id, pending) "
    "SELECT 1, (SELECT COUNT(*) FROM telemetry_queue WHERE synced = 0) "
    "WHERE NOT EXISTS (SELECT 1 FROM telemetry_queue_depth);";

// In one transaction: the count is taken with the triggers in place, so none of its rows is
// counted twice or missed.
Status add_queue_depth(sqlite::Connection& db) {
    sqlite::Transaction tx = QM_TRY(sqlite::Transaction::begin(db));
    QM_TRY(db.execute_batch(kQueueDepthSchema));
    return tx.commit();
}

// The library cache is only a copy of what the service sends again: when its pages cannot be
// read it is made anew, so that a damaged page never keeps the user's queue shut. DROP TABLE
// would read those pages and fail as well; the table leaves the schema instead and VACUUM
// writes the file again without it. The queue's rows are copied over untouched.
Status rebuild_library_cache_if_unreadable(sqlite::Connection& db) {
    const std::string check = quick_check(db, "PRAGMA quick_check(library_cache);");
    if (check == "ok") return ok_status();
    (void)diagnostics::write_log_record("WARN", kModule, "offline_library_cache_rebuilt", std::nullopt,
                                        Json{{"quickCheck", check}});
    QM_TRY(db.execute_batch("PRAGMA writable_schema=ON;"
                            "DELETE FROM sqlite_master WHERE tbl_name = 'library_cache';"
                            "PRAGMA writable_schema=OFF;"));
    QM_TRY(db.execute_batch("VACUUM;"));
    return db.execute_batch(kSchema);
}

// Opens the user's database as the store keeps it: WAL, busy timeout, schema, sealed payloads.
Result<sqlite::Connection> open_user_db(const fs::path& path, const OfflineKey& key) {
    sqlite::Connection db = QM_TRY(sqlite::Connection::open(path));
    QM_TRY(db.execute_batch("PRAGMA journal_mode=WAL; PRAGMA busy_timeout=5000;"));
    QM_TRY(db.execute_batch(kSchema));
    QM_TRY(add_queue_depth(db));
    QM_TRY(rebuild_library_cache_if_unreadable(db));
    const std::int64_t sealed = QM_TRY(seal_plain_payloads(db, key));
    if (sealed > 0) log_info("offline_db_payloads_encrypted_migrated", Json{{"rowCount", sealed}});
    return db;
}

bool allowed_id_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

Result<std::string> validate_user_id(std::string_view id) {
    const std::string_view t = support::trim_white_space(id);
    if (t.empty()) return err("User id is empty");
    if (t.size() > kMaxUserIdBytes) return err("User id too long");
    for (char c : t) {
        if (!allowed_id_char(c)) return err("Invalid user id");
    }
    return std::string(t);
}

Result<fs::path> user_db_path(std::string_view id) {
    const std::string valid = QM_TRY(validate_user_id(id));
    const fs::path root = QM_TRY(app_data::resolve_app_data_root());
    const fs::path dir = root / "users" / valid;
    QM_TRY(create_folders(dir));
    return dir / kDbFileName;
}

Status write_legacy_migration_marker() {
    const fs::path root = QM_TRY(app_data::resolve_app_data_root());
    const fs::path marker = root / kLegacyMarkerRelative;
    QM_TRY(create_folders(marker.parent_path()));
    std::FILE* out = platform::open_private_file(marker, platform::FileOpen::truncate);
    if (!out) return err(support::last_os_error_text());
    const bool written = std::fputc('1', out) != EOF;
    if (std::fclose(out) != 0 || !written) return err(support::last_os_error_text());
    return ok_status();
}

fs::path backup_path_of(const fs::path& db_path) {
    fs::path p = db_path;
    p.replace_extension(kBackupExtension);
    return p;
}

Status switch_user(OfflineDb& store, std::optional<std::string_view> user_id) {
    auto guard = store.lock.lock();
    if (guard.poisoned()) return err(support::kPoisonedLockText);

    if (!user_id) {
        store.current_user.reset();
        store.db.reset();
        log_info("offline_user_cleared");
        return ok_status();
    }

    const std::string id = QM_TRY(validate_user_id(*user_id));
    if (store.db && store.current_user == id) return ok_status();

    QM_TRY(migrate_legacy_db(id));
    const fs::path path = QM_TRY(user_db_path(id));
    if (file_exists(path)) QM_TRY(refresh_backup(path));
    sqlite::Connection db = QM_TRY(open_user_db(path, store.key));

    // Only now, with the new database fully open, does the previous one go.
    store.current_user = id;
    store.db = std::move(db);
    log_info("offline_user_switched", Json{{"hasActiveDb", true}});
    return ok_status();
}

std::int64_t now_unix_ms() {
    const auto since = platform::system_now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

}  // namespace quillmar::offline_store
