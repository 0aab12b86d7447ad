// The SQLite layer: transactions that roll back unless committed, column readers that refuse
// other stored types, SQLite's own error texts, and statements that keep their connection.
#include "offline_store/sqlite.hpp"

#include <gtest/gtest.h>

#include "common/offline_fixture.hpp"

namespace quillmar::offline_store::sqlite {
namespace {

namespace fs = std::filesystem;

class SqliteTest : public ::testing::Test {
protected:
    // Opens the same t.db on each call, creating it if absent. EXPECT is used because gtest's
    // ASSERT macros cannot return from a function that yields a value.
    Connection open() {
        auto c = Connection::open(dir_.path() / "t.db");
        EXPECT_TRUE(c.ok()) << c.error();
        return std::move(c).value();
    }
    // Reads through the caller's connection, which would also see its own uncommitted rows, so the
    // tests call this only after the transaction's scope has closed. Ordering by rowid gives the
    // order of insertion.
    std::vector<std::string> values(Connection& c) {
        std::vector<std::string> out;
        auto st = c.prepare("SELECT v FROM t ORDER BY rowid");
        while (*st->step()) out.push_back(*st->column_text(0));
        return out;
    }
    testing::TempDir dir_{"qm-sqlite"};
};

TEST_F(SqliteTest, TransactionsRollBackUnlessCommitted) {
    Connection c = open();
    ASSERT_TRUE(c.execute_batch("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('kept');").ok());
    {
        // Nothing commits tx, so leaving the block must undo the insert.
        Transaction tx = std::move(Transaction::begin(c)).value();
        ASSERT_TRUE(c.execute_batch("INSERT INTO t VALUES ('dropped')").ok());
    }
    EXPECT_EQ(values(c), std::vector<std::string>{"kept"});
    {
        Transaction tx = std::move(Transaction::begin(c)).value();
        ASSERT_TRUE(c.execute_batch("INSERT INTO t VALUES ('committed')").ok());
        // After a commit the destructor has nothing left to undo; the row must survive the end of
        // the block.
        ASSERT_TRUE(tx.commit().ok());
    }
    EXPECT_EQ(values(c), (std::vector<std::string>{"kept", "committed"}));
    // A transaction that failed part-way leaves the connection usable for the next one.
    {
        Transaction tx = std::move(Transaction::begin(c)).value();
        ASSERT_TRUE(c.execute_batch("INSERT INTO t VALUES ('half')").ok());
        // SQLite leaves the transaction open after this error. Unless the end of the block rolls
        // it back, the begin below would fail, because SQLite does not nest BEGIN.
        EXPECT_FALSE(c.execute_batch("INSERT INTO missing VALUES (1)").ok());
    }
    EXPECT_TRUE(Transaction::begin(c).ok());
}

TEST_F(SqliteTest, ColumnReadersCheckTheStoredType) {
    Connection c = open();
    // One literal for each SQLite storage class. A column without AS takes its expression's text
    // as its name, which is why the errors below quote names such as 1.5 and x'00'.
    Statement st = std::move(c.prepare("SELECT 'text', 42, NULL, 1.5, x'00', x'ff' AS bad")).value();
    ASSERT_TRUE(*st.step());
    struct Case {
        int col;
        std::string text, i64, opt;  // what each reader gives
    };
    auto text_of = [&](int col) {
        auto r = st.column_text(col);
        // The added quotes keep a text that was read apart from an error message.
        return r ? "'" + *r + "'" : r.error();
    };
    auto i64_of = [&](int col) {
        auto r = st.column_i64(col);
        return r ? std::to_string(*r) : r.error();
    };
    auto opt_of = [&](int col) {
        auto r = st.column_optional_i64(col);
        // Two levels: r tells whether the read worked, *r whether there was a value. NULL is a
        // successful read of nothing, but text, reals and blobs are still refused.
        return r ? (*r ? std::to_string(**r) : "none") : r.error();
    };
    const Case cases[] = {
        {0, "'text'", "Invalid column type Text at index: 0, name: 'text'", "Invalid column type Text at index: 0, name: 'text'"},
        {1, "Invalid column type Integer at index: 1, name: 42", "42", "42"},
        {2, "Invalid column type Null at index: 2, name: NULL", "Invalid column type Null at index: 2, name: NULL", "none"},
        {3, "Invalid column type Real at index: 3, name: 1.5", "Invalid column type Real at index: 3, name: 1.5",
         "Invalid column type Real at index: 3, name: 1.5"},
        {4, "Invalid column type Blob at index: 4, name: x'00'", "Invalid column type Blob at index: 4, name: x'00'",
         "Invalid column type Blob at index: 4, name: x'00'"},
    };
    // Each column goes through all three readers, which shows that none converts: 42 is not given
    // as text, and 1.5 is not cut to 1.
    for (const Case& k : cases) {
        EXPECT_EQ(text_of(k.col), k.text);
        EXPECT_EQ(i64_of(k.col), k.i64);
        EXPECT_EQ(opt_of(k.col), k.opt);
    }
    // Text that is not UTF-8 is refused rather than passed on.
    Statement bad = std::move(c.prepare("SELECT CAST(x'61ff' AS TEXT)")).value();
    ASSERT_TRUE(*bad.step());
    // The cast only relabels the bytes as text, so the type check passes and the UTF-8 check has
    // to refuse them. 61 is a valid letter, so the fault lies at index 1.
    EXPECT_EQ(bad.column_text(0).error(), "invalid utf-8 sequence of 1 bytes from index 1");
}

TEST_F(SqliteTest, ErrorsAreSqlitesOwnText) {
    Connection c = open();
    ASSERT_TRUE(c.execute_batch("CREATE TABLE t (v TEXT PRIMARY KEY); INSERT INTO t VALUES ('a');").ok());
    // The three errors arise at different points: while preparing, while running a valid
    // statement, and in the second statement of a batch whose first one succeeded.
    EXPECT_EQ(c.prepare("SELEC 1").error(), "near \"SELEC\": syntax error");
    EXPECT_EQ(c.execute_batch("INSERT INTO t VALUES ('a')").error(), "UNIQUE constraint failed: t.v");
    EXPECT_EQ(c.execute_batch("SELECT 1; SELECT * FROM nowhere;").error(), "no such table: nowhere");

    testing::write_file(dir_.path() / "file", "x");
    // The parent of this path is an ordinary file, so opening fails whatever rights the test runs
    // with.
    EXPECT_EQ(Connection::open(dir_.path() / "file" / "t.db").error(), "unable to open database file");
}

TEST_F(SqliteTest, BatchesStepOverRowsAndConnectionsOutliveNoStatement) {
    Connection c = open();
    EXPECT_TRUE(c.execute_batch("PRAGMA journal_mode=WAL; CREATE TABLE t (v TEXT); SELECT 1; ").ok());
    // Prepared while c still owns the connection; c is then moved into an object that is destroyed
    // at once, leaving st as the remaining holder.
    Statement st = std::move(c.prepare("SELECT count(*) FROM t")).value();
    { Connection gone = std::move(c); }
    // The statement still holds the connection; it is closed after the statement is finalised.
    ASSERT_TRUE(*st.step());
    // count(*) gives one row even for an empty table, so a 0 here proves that the query really
    // ran.
    EXPECT_EQ(*st.column_i64(0), 0);
}

}  // namespace
}  // namespace quillmar::offline_store::sqlite
