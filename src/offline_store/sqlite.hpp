#pragma once
// A thin RAII layer over SQLite's C API for the offline store.
//
//   auto db = QM_TRY(sqlite::Connection::open(path));        // read-write, created when missing
//   QM_TRY(db.execute_batch("PRAGMA journal_mode=WAL;"));
//   sqlite::Transaction tx = QM_TRY(sqlite::Transaction::begin(db));   // rolls back unless committed
//   auto st = QM_TRY(db.prepare("INSERT INTO t (a) VALUES (?1)"));
//   QM_TRY(st.bind_text(1, value)); QM_TRY(st.run());
//   QM_TRY(tx.commit());
//
// Errors are SQLite's own message text. A statement keeps its connection alive, so a
// connection is only ever closed after its last statement has been finalised. Column readers
// check the stored type: SQLite would otherwise convert an integer to text without a word.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::offline_store::sqlite {

// Read-write, created when missing, URI names, no per-connection mutex (the store lock
// serialises every use).
inline constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(kOpenFlags == 0x8046);
inline constexpr int kBusyTimeoutMs = 5000;
// Bound parameters per statement. Debian builds SQLite with a far higher ceiling; the store
// keeps to SQLite's default so that every build refuses the same oversized statement.
inline constexpr int kMaxVariables = 32766;

class Statement;

class Connection {
public:
    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&&) noexcept = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    static Result<Connection> open(const std::filesystem::path& path, int flags = kOpenFlags);

    // Runs every statement of `sql` in turn; rows they return are stepped over.
    Status execute_batch(std::string_view sql);
    Result<Statement> prepare(std::string_view sql);
    std::int64_t last_insert_rowid() const;
    // The connection's current error message (after a failed call on it).
    std::string error_text() const;
    sqlite3* handle() const { return db_.get(); }

private:
    explicit Connection(std::shared_ptr<sqlite3> db) : db_(std::move(db)) {}
    std::shared_ptr<sqlite3> db_;
};

class Statement {
public:
    Statement(Statement&& other) noexcept : db_(std::move(other.db_)), stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Positions count from 1. Text is copied by SQLite only when the statement runs, so it
    // must stay alive until then.
    Status bind_i64(int pos, std::int64_t value);
    Status bind_text(int pos, std::string_view value);

    // Steps once: true while a row is available, false when the statement is done.
    Result<bool> step();
    // Steps to the end, ignoring rows; then resets the statement for the next execution.
    Status run();
    void reset();

    // Column readers for the current row; a value of another stored type fails.
    Result<std::string> column_text(int col) const;
    Result<std::int64_t> column_i64(int col) const;
    // NULL reads as none.
    Result<std::optional<std::int64_t>> column_optional_i64(int col) const;

private:
    friend class Connection;
    Statement(std::shared_ptr<sqlite3> db, sqlite3_stmt* stmt) : db_(std::move(db)), stmt_(stmt) {}
    Error failure(int rc) const;
    Error type_mismatch(int col, int expected) const;

    std::shared_ptr<sqlite3> db_;  // declared first: finalised statement, then released connection
    sqlite3_stmt* stmt_ = nullptr;
};

// A deferred transaction that rolls back when it goes out of scope uncommitted.
class Transaction {
public:
    static Result<Transaction> begin(Connection& db);
    Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction();
    Status commit();

private:
    explicit Transaction(Connection* db) : db_(db) {}
    Connection* db_;  // null once committed or rolled back
};

// The display text of a result code when the connection has no message of its own.
std::string result_code_text(int rc);

}  // namespace quillmar::offline_store::sqlite
