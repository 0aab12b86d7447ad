/*
 * Wraps SQLite's C API in connections, statements and transactions, and turns its result codes
 * into errors with readable text. The database handle is shared between a Connection and the
 * statements made from it, so it closes only when the last holder is gone. A statement is bound by
 * positions counted from 1, stepped, then read by columns counted from 0. A Transaction keeps a
 * bare pointer to its Connection, which must outlive it and stay at the same address.
 */
#include "offline_store/sqlite.hpp"

#include "platform/file.hpp"
#include "platform/private_files.hpp"
#include "support/text.hpp"

namespace quillmar::offline_store::sqlite {

namespace {

const char* type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        case SQLITE_BLOB: return "Blob";
        default: return "Null";
    }
}

// SQLite keeps only the message of the latest call on a handle, so this must run before anything
// else uses it. Without a handle or a message, the general text for rc serves.
Error connection_error(sqlite3* db, int rc) {
    if (db) {
        const char* msg = sqlite3_errmsg(db);
        if (msg && *msg) return err(msg);
    }
    return err(result_code_text(rc));
}

}  // namespace

std::string result_code_text(int rc) {
    const char* s = sqlite3_errstr(rc);
    return s ? s : "unknown error";
}

Result<Connection> Connection::open(const std::filesystem::path& path, int flags) {
    // In-memory names and "file:" URIs skip both the file checks and the private creation below;
    // rfind from position 0 tests the prefix only.
    const bool on_disk = !path.empty() && path != ":memory:" && path.native().rfind("file:", 0) != 0;
    if (on_disk) {
        // SQLite opens whatever is there and would wait for a FIFO's other end (or read a device
        // without end): the database and the files SQLite keeps beside it must be regular files.
        for (const char* companion : {"", "-wal", "-shm", "-journal"}) {
            QM_TRY(platform::refuse_special_file(path.string() + companion));
        }
    }
    // SQLite would create the file 0644; its journal and WAL files take the database's mode.
    if ((flags & SQLITE_OPEN_CREATE) && on_disk) {
        // Where it cannot be made, SQLite fails with its own text just after.
        (void)platform::create_private_file(path);
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // Closing is releasing: a failure to close has nowhere to go.
    std::shared_ptr<sqlite3> db(raw, [](sqlite3* p) { sqlite3_close(p); });
    // A failed open usually still yields a handle. db already owns it, so the message is read
    // first and the handle closed on return.
    if (rc != SQLITE_OK) return connection_error(raw, rc);
    // From here on failures carry specific codes, such as SQLITE_IOERR_READ in place of
    // SQLITE_IOERR; compare the low byte to test for a general one.
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    sqlite3_limit(raw, SQLITE_LIMIT_VARIABLE_NUMBER, kMaxVariables);
    return Connection(std::move(db));
}

// Each pass compiles one statement, runs it and moves on to the tail SQLite reports, so a later
// statement can use a table an earlier one created. The first failure ends the batch, and what ran
// before it stays in effect unless a transaction surrounds it.
Status Connection::execute_batch(std::string_view sql) {
    const char* pos = sql.data();
    const char* end = sql.data() + sql.size();
    while (pos < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        int rc = sqlite3_prepare_v2(db_.get(), pos, static_cast<int>(end - pos), &raw, &tail);
        if (rc != SQLITE_OK) return connection_error(db_.get(), rc);
        pos = tail;
        if (!raw) continue;  // white space or a comment
        Statement st(db_, raw);
        QM_TRY(st.run());
    }
    return ok_status();
}

// Compiles the first statement in sql; text after it is ignored, as no tail is asked for.
Result<Statement> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(raw);
        return connection_error(db_.get(), rc);
    }
    // Blank or comment-only text compiles without an error but yields no statement.
    if (!raw) return err("statement is empty");
    return Statement(db_, raw);
}

// The value belongs to the connection, not to a statement: read it before another insert runs.
std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }

std::string Connection::error_text() const { return sqlite3_errmsg(db_.get()); }

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Error Statement::failure(int rc) const { return connection_error(db_.get(), rc); }

Status Statement::bind_i64(int pos, std::int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, pos, value);
    if (rc != SQLITE_OK) return failure(rc);
    return ok_status();
}

Status Statement::bind_text(int pos, std::string_view value) {
    // SQLITE_STATIC: the caller keeps the text alive until the statement has run; saves a copy
    // of every sealed payload.
    const int rc = sqlite3_bind_text64(stmt_, pos, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) return failure(rc);
    return ok_status();
}

// True means a row is ready for the column readers, false that the statement has finished.
Result<bool> Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return failure(rc);
}

// Steps to the end, discarding rows, and resets on success and failure alike, so one prepared
// statement can be bound and run repeatedly, as seal_plain_rows does for its updates.
Status Statement::run() {
    for (;;) {
        Result<bool> row = step();
        if (!row) {
            Error e = std::move(row).take_error();
            reset();
            return e;
        }
        if (!*row) break;
    }
    reset();
    return ok_status();
}

// sqlite3_reset repeats the failure step() has already reported, so its code is dropped. Bindings
// survive, including the pointers bind_text stored.
void Statement::reset() { sqlite3_reset(stmt_); }

Error Statement::type_mismatch(int col, int actual) const {
    const char* name = sqlite3_column_name(stmt_, col);
    return err(std::string("Invalid column type ") + type_name(actual) + " at index: " + std::to_string(col) +
               ", name: " + (name ? name : ""));
}

Result<std::string> Statement::column_text(int col) const {
    // The type is checked before reading because sqlite3_column_text would silently convert a
    // number to text.
    const int type = sqlite3_column_type(stmt_, col);
    if (type != SQLITE_TEXT) return type_mismatch(col, type);
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    // Asked for after the text, so it is the UTF-8 length; using it keeps embedded zero bytes.
    const int n = sqlite3_column_bytes(stmt_, col);
    std::string text(p ? p : "", p ? static_cast<std::size_t>(n) : 0);
    // SQLite stores TEXT without validating its encoding.
    if (auto bad = support::check_utf8(text)) return err(support::utf8_error_text(*bad));
    return text;
}

Result<std::int64_t> Statement::column_i64(int col) const {
    const int type = sqlite3_column_type(stmt_, col);
    if (type != SQLITE_INTEGER) return type_mismatch(col, type);
    return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, col));
}

Result<std::optional<std::int64_t>> Statement::column_optional_i64(int col) const {
    const int type = sqlite3_column_type(stmt_, col);
    // NULL alone reads as none; text or a real still fails.
    if (type == SQLITE_NULL) return std::optional<std::int64_t>();
    if (type != SQLITE_INTEGER) return type_mismatch(col, type);
    return std::optional<std::int64_t>(sqlite3_column_int64(stmt_, col));
}

Result<Transaction> Transaction::begin(Connection& db) {
    // DEFERRED takes no lock yet, so a busy database shows up at the first read or write instead.
    QM_TRY(db.execute_batch("BEGIN DEFERRED"));
    return Transaction(&db);
}

Status Transaction::commit() {
    // Clearing db_ first leaves the destructor nothing to undo, whatever COMMIT returns; it also
    // means commit() may be called only once.
    Connection* db = db_;
    db_ = nullptr;
    Status s = db->execute_batch("COMMIT");
    // A failed COMMIT can leave the transaction open; end it so the connection stays usable.
    if (!s && !sqlite3_get_autocommit(db->handle())) (void)db->execute_batch("ROLLBACK");
    return s;
}

Transaction::~Transaction() {
    // SQLite ends the transaction itself after some errors, such as a full disk; autocommit is
    // then back on and a ROLLBACK would only fail.
    if (db_ && !sqlite3_get_autocommit(db_->handle())) (void)db_->execute_batch("ROLLBACK");
}

}  // namespace quillmar::offline_store::sqlite
