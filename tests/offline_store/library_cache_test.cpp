// The library cache: the entries text, save/replace/read order, failed saves that keep the
// previous list, the save records and damaged rows.
#include <gtest/gtest.h>

#include "common/offline_fixture.hpp"
#include "offline_store/cached_library_row.hpp"
#include "offline_store/library_cache.hpp"
#include "offline_store/sealed_payload.hpp"

namespace quillmar::offline_store {
namespace {

using testing::OfflineTest;
using testing::RawDb;

std::string entry(const std::string& id, const std::string& data) {
    // dump() adds the quotes around the data and escapes it, while the id is pasted in as it is
    // and so must need no escaping. For "A" and "data-A" the last field becomes
    // "dataJson":"data-A".
    return R"({"userGameId":")" + id + R"(","gameId":"game-)" + id + R"(","dataJson":)" + Json(data).dump() + "}";
}
std::string entries(const std::vector<std::string>& ids) {
    std::string s = "[";
    // The text starts as "[", so a length above 1 means an entry is already there and a comma is
    // due. An empty list gives "[]".
    for (const auto& id : ids) s += (s.size() > 1 ? "," : "") + entry(id, "data-" + id);
    return s + "]";
}

TEST(CachedLibraryRows, AcceptedForms) {
    // A row may be an object with its fields in any order, where unknown fields are skipped, or an
    // array read by position as user game id, game id and data. The data is itself JSON inside a
    // string and is unescaped once only; the two surrogate escapes join into the single character
    // U+1F600.
    auto rows = parse_cached_library_rows(
        " [ {\"extra\":{\"deep\":[1,2.5,null,true]},\"dataJson\":\"{\\\"a\\\":\\\"\\u00e9\\ud83d\\ude00\\\"}\","
        "\"gameId\":\"g1\",\"userGameId\":\"u1\"},\n[\"u2\",\"g2\",\"\"] ] \n");
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].user_game_id, "u1");
    EXPECT_EQ((*rows)[0].game_id, "g1");
    EXPECT_EQ((*rows)[0].data_json, "{\"a\":\"\u00e9\U0001F600\"}");
    EXPECT_EQ((*rows)[1].user_game_id, "u2");
    EXPECT_EQ((*rows)[1].data_json, "");
    EXPECT_TRUE(parse_cached_library_rows("[]")->empty());
}

TEST(CachedLibraryRows, Errors) {
    struct Case {
        std::string text;
        std::string error;
    };
    // The messages are compared in full, position included. Lines count from 1 and the column
    // starts again after a line break, so the short row on the third line is reported at its
    // closing bracket, column 11. Empty text gives column 0. An unknown field is skipped, but its
    // nesting still counts: the 203 brackets under "x" hit the recursion limit.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{}", "invalid type: map, expected a sequence at line 1 column 2"},
        {"\"[]\"", "invalid type: string \"[]\", expected a sequence at line 1 column 4"},
        {"[5]", "invalid type: integer `5`, expected struct CachedLibraryRow at line 1 column 2"},
        {"[null]", "invalid type: null, expected struct CachedLibraryRow at line 1 column 5"},
        {R"([{"userGameId":"a","dataJson":"d"}])", "missing field `gameId` at line 1 column 34"},
        {R"([{"userGameId":"a","gameId":"g","userGameId":"b","dataJson":"d"}])",
         "duplicate field `userGameId` at line 1 column 45"},
        {R"([{"userGameId":1,"gameId":"g","dataJson":"d"}])",
         "invalid type: integer `1`, expected a string at line 1 column 16"},
        {R"([{"userGameId":"a","gameId":null,"dataJson":"d"}])",
         "invalid type: null, expected a string at line 1 column 32"},
        {R"([["a","g"]])", "invalid length 2, expected struct CachedLibraryRow with 3 elements at line 1 column 10"},
        {R"([["a","g","d","e"]])", "invalid length 4, expected fewer elements in array at line 1 column 14"},
        {"[\n  [\"a\",\"g\",\"d\"],\n  [\"b\",\"g\"]\n]", "invalid length 2, expected struct CachedLibraryRow with 3 elements at line 3 column 11"},
        {R"([["a","g","d"]] x)", "trailing characters at line 1 column 17"},
        {R"([["a","g","d"],])", "trailing comma at line 1 column 16"},
        {R"([["a","g","d"])", "EOF while parsing a list at line 1 column 14"},
        {R"([{"userGameId":"a)", "EOF while parsing a string at line 1 column 17"},
        {"[{\"userGameId\":\"a\x01\"}]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 18"},
        {R"([{"userGameId":"\q"}])", "invalid escape at line 1 column 18"},
        {R"([{"userGameId":"\ud800"}])", "lone leading surrogate in hex escape at line 1 column 22"},
        {R"([{"x":[[[)" + std::string(200, '[') + "]}]", "recursion limit exceeded at line 1 column 135"},
    };
    for (const Case& c : cases) {
        auto r = parse_cached_library_rows(c.text);
        ASSERT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
}

TEST_F(OfflineTest, SaveReplaceAndReadKeepListOrder) {
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    ASSERT_TRUE(set_library(store_, entries({"A", "B", "C"})).ok());
    EXPECT_EQ(*get_library(store_), (std::vector<std::string>{"data-A", "data-B", "data-C"}));
    ASSERT_TRUE(set_library(store_, entries({"C", "A"})).ok());
    // The second save replaces the list and does not merge into it: B is gone, and C comes first
    // because the new list says so.
    EXPECT_EQ(*get_library(store_), (std::vector<std::string>{"data-C", "data-A"}));

    RawDb raw(user_db("alice"));
    // Seven characters of the data are enough to show the "qmenc1:" mark of a sealed value; the
    // rest is not compared. Ordering by rowid shows that rows are inserted in list order.
    EXPECT_EQ(raw.rows("SELECT user_game_id, game_id, updated_at, substr(data_json, 1, 7) FROM library_cache "
                       "ORDER BY rowid"),
              (std::vector<std::string>{"C|game-C|1700000000000|qmenc1:", "A|game-A|1700000000000|qmenc1:"}));
}

TEST_F(OfflineTest, FailedSavesKeepThePreviousList) {
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    ASSERT_TRUE(set_library(store_, entries({"A", "B"})).ok());
    // The save above writes a record of its own, so the log is marked after it. The empty result
    // at the end then speaks for the three saves below only.
    mark_log();
    struct Case {
        std::string text;
        std::string error;
    };
    // The repeated X comes third, so a failure at that point must also undo the rows before it and
    // the removal of the old list. An empty list is no error, yet it leaves the saved rows alone
    // and does not clear them.
    const Case cases[] = {
        {entries({"X", "Y", "X"}), "UNIQUE constraint failed: library_cache.user_game_id"},
        {R"([{"userGameId":"X","dataJson":"d"}])", "missing field `gameId` at line 1 column 34"},
        {"[]", ""},
    };
    for (const Case& c : cases) {
        const Status s = set_library(store_, c.text);
        EXPECT_EQ(s.ok() ? "" : s.error(), c.error);
        EXPECT_EQ(*get_library(store_), (std::vector<std::string>{"data-A", "data-B"}));
    }
    EXPECT_TRUE(offline_records().empty());
}

TEST_F(OfflineTest, NoActiveUser) {
    EXPECT_EQ(set_library(store_, entries({"A"})).error(), "No active offline user");
    // An empty list succeeds even without a user, so it is settled before the user is looked up.
    // Reading without a user gives an empty list, not an error.
    EXPECT_TRUE(set_library(store_, "[]").ok());
    EXPECT_TRUE(get_library(store_)->empty());
    EXPECT_TRUE(offline_records().empty());
}

TEST_F(OfflineTest, SaveRecordsAndTheSlowThreshold) {
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    // One row below the threshold and exactly on it: 1999 gives the saved record alone, 2000 adds
    // the warning. The duration is 0 both times, so the row count alone sets it off.
    for (int n : {1999, 2000}) {
        std::vector<std::string> ids;
        for (int i = 0; i < n; ++i) ids.push_back(std::to_string(i));
        // Marked on each pass, so that the second save is not judged by the records of the first.
        mark_log();
        ASSERT_TRUE(set_library(store_, entries(ids)).ok());
        const std::string ctx = "{\"durationMs\":0,\"rowCount\":" + std::to_string(n) + "}";
        std::vector<std::string> expected{"INFO shell.offline library_cache_saved - " + ctx};
        if (n == 2000) expected.push_back("WARN shell.offline library_cache_save_slow QM-SHELL-OFFLINE-002 " + ctx);
        EXPECT_EQ(offline_records(), expected);
    }
}

TEST_F(OfflineTest, ReadFailsWholeOnADamagedRow) {
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    ASSERT_TRUE(set_library(store_, entries({"A", "B"})).ok());
    {
        // The inner block closes this connection before the store reads the file again.
        RawDb raw(user_db("alice"));
        // This value lacks the "qmenc1:" mark, and the read below hands it back as it stands.
        raw.exec("INSERT INTO library_cache VALUES ('plain', 'g', 'left by an older version', 1)");
    }
    EXPECT_EQ(*get_library(store_), (std::vector<std::string>{"data-A", "data-B", "left by an older version"}));

    struct Case {
        const char* update;
        std::string error;
    };
    // The first update keeps the 7-character mark and three characters after it, so the row still
    // counts as sealed. The CASE picks a letter that differs from the one in place, so the text
    // really changes, and the altered data no longer decrypts. The second writes a blob over the
    // same row, which fails on the column type instead.
    const Case cases[] = {
        // One body character changed.
        {"UPDATE library_cache SET data_json = substr(data_json, 1, 10) || "
         "(CASE substr(data_json, 11, 1) WHEN 'A' THEN 'B' ELSE 'A' END) || substr(data_json, 12) "
         "WHERE user_game_id = 'B'",
         "Decrypt failed: aead::Error"},
        {"UPDATE library_cache SET data_json = x'00ff' WHERE user_game_id = 'B'",
         "Invalid column type Blob at index: 0, name: data_json"},
    };
    for (const Case& c : cases) {
        {
            RawDb raw(user_db("alice"));
            raw.exec(c.update);
        }
        auto r = get_library(store_);
        // Only row B is damaged, yet the read returns an error and not the rows that are still
        // good.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.error);
    }
}

}  // namespace
}  // namespace quillmar::offline_store
