// The telemetry queue: enqueue records and the heartbeat rule, fetch limits and order, marks,
// the status and its age, damaged rows that must not stop the queue, and a status whose cost
// does not grow with the queue (also in a database an earlier version made).
#include <gtest/gtest.h>

#include <array>

#include "common/offline_fixture.hpp"
#include "offline_store/telemetry_queue.hpp"

namespace quillmar::offline_store {
namespace {

using testing::OfflineTest;
using testing::RawDb;
using support::dump_json;

class TelemetryTest : public OfflineTest {
protected:
    void SetUp() override { ASSERT_TRUE(switch_user(store_, "alice").ok()); }

    // Queues `n` events of type "bulk" straight into the table (sealed like the store's own).
    void fill(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(enqueue_telemetry(store_, "bulk", "{}").ok());
        mark_log();
    }
    std::vector<std::int64_t> fetched_ids(std::int64_t limit) {
        auto rows = get_pending_telemetry(store_, limit);
        EXPECT_TRUE(rows.ok()) << rows.error();
        std::vector<std::int64_t> ids;
        if (rows) for (const auto& r : *rows) ids.push_back(r.id);
        return ids;
    }
};

TEST_F(TelemetryTest, HeartbeatRecordsAtTheDepthsThatMatter) {
    struct Case {
        int pending_before;
        const char* event_type;
        std::string record;  // empty: none
    };
    const Case cases[] = {
        {6, "heartbeat", ""},
        {9, "heartbeat", "DEBUG shell.offline telemetry_enqueued - {\"eventType\":\"heartbeat\",\"oldestPendingAgeMs\":0,\"pendingDepth\":10,\"rowId\":10}"},
        {10, "Heartbeat", "DEBUG shell.offline telemetry_enqueued - {\"eventType\":\"Heartbeat\",\"oldestPendingAgeMs\":0,\"pendingDepth\":11,\"rowId\":11}"},
        {98, "session_start", "DEBUG shell.offline telemetry_enqueued - {\"eventType\":\"session_start\",\"oldestPendingAgeMs\":0,\"pendingDepth\":99,\"rowId\":99}"},
        {99, "heartbeat", "WARN shell.offline telemetry_enqueued QM-SHELL-OFFLINE-001 {\"eventType\":\"heartbeat\",\"oldestPendingAgeMs\":0,\"pendingDepth\":100,\"rowId\":100}"},
    };
    int pending = 0;
    for (const Case& c : cases) {
        fill(c.pending_before - pending);
        auto id = enqueue_telemetry(store_, c.event_type, "{\"beat\":1}");
        ASSERT_TRUE(id.ok()) << id.error();
        pending = c.pending_before + 1;
        EXPECT_EQ(*id, pending);
        std::vector<std::string> expected;
        if (!c.record.empty()) expected.push_back(c.record);
        EXPECT_EQ(offline_records(), expected) << "pending " << pending;
    }
    // Every event is queued, logged or not.
    EXPECT_EQ(telemetry_queue_status(store_)->pending, 100);
}

TEST_F(TelemetryTest, FetchLimitsAndOrder) {
    ASSERT_TRUE(enqueue_telemetry(store_, "a", "{\"n\":1}").ok());
    ASSERT_TRUE(enqueue_telemetry(store_, "b", "").ok());
    ASSERT_TRUE(enqueue_telemetry(store_, "", "not json").ok());
    {
        RawDb raw(user_db("alice"));
        raw.exec("INSERT INTO telemetry_queue (event_type, payload_json, created_at) VALUES ('old', 'plain text', 5)");
    }
    mark_log();

    auto all = get_pending_telemetry(store_, -1);
    ASSERT_TRUE(all.ok()) << all.error();
    ASSERT_EQ(all->size(), 4u);
    EXPECT_EQ(dump_json(to_json((*all)[0])),
              R"({"id":1,"eventType":"a","payloadJson":"{\"n\":1}","createdAt":1700000000000})");
    EXPECT_EQ((*all)[1].payload_json, "");
    EXPECT_EQ((*all)[2].event_type, "");
    EXPECT_EQ((*all)[2].payload_json, "not json");
    EXPECT_EQ((*all)[3].payload_json, "plain text") << "a plain payload of an older version comes back unchanged";

    EXPECT_EQ(fetched_ids(0), std::vector<std::int64_t>{});
    EXPECT_EQ(fetched_ids(2), (std::vector<std::int64_t>{1, 2}));
    const std::string tail = ",\"oldestPendingAgeMs\":1699999999995,\"pendingDepth\":4}";
    EXPECT_EQ(offline_records(),
              (std::vector<std::string>{
                  "DEBUG shell.offline telemetry_batch_fetched - {\"batchSize\":4,\"limit\":-1" + tail,
                  "DEBUG shell.offline telemetry_batch_fetched - {\"batchSize\":0,\"limit\":0" + tail,
                  "DEBUG shell.offline telemetry_batch_fetched - {\"batchSize\":2,\"limit\":2" + tail,
              }));
}

TEST_F(TelemetryTest, MarkingSentRows) {
    fill(5);
    const std::int64_t ids[] = {2, 4, 4, 999, -3};
    ASSERT_TRUE(mark_telemetry_synced(store_, ids).ok());
    EXPECT_EQ(offline_records(),
              std::vector<std::string>{"DEBUG shell.offline telemetry_marked_synced - "
                                       "{\"oldestPendingAgeMs\":0,\"pendingDepth\":3,\"syncedCount\":5}"});
    EXPECT_EQ(fetched_ids(-1), (std::vector<std::int64_t>{1, 3, 5}));
    RawDb raw(user_db("alice"));
    EXPECT_EQ(raw.rows("SELECT COUNT(*), SUM(synced) FROM telemetry_queue"), std::vector<std::string>{"5|2"})
        << "sent rows stay in the table";

    mark_log();
    ASSERT_TRUE(mark_telemetry_synced(store_, {}).ok());
    EXPECT_TRUE(offline_records().empty());
}

// The database refuses a statement with more parameters than its limit: nothing is marked.
TEST_F(TelemetryTest, MoreIdsThanTheVariableLimit) {
    fill(3);
    std::vector<std::int64_t> ids(32767, 1);
    const Status s = mark_telemetry_synced(store_, ids);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "too many SQL variables");
    EXPECT_EQ(telemetry_queue_status(store_)->pending, 3);

    ids.pop_back();
    EXPECT_TRUE(mark_telemetry_synced(store_, ids).ok()) << "32766 is still within the limit";
    EXPECT_EQ(telemetry_queue_status(store_)->pending, 2);
}

TEST_F(TelemetryTest, StatusAgeFollowsTheClockEvenBackwards) {
    EXPECT_EQ(dump_json(to_json(*telemetry_queue_status(store_))), R"({"pending":0,"oldestPendingAgeMs":null})");
    set_wall_ms(1'700'000'050'000);
    ASSERT_TRUE(enqueue_telemetry(store_, "e", "{}").ok());
    set_wall_ms(1'700'000'050'750);
    EXPECT_EQ(dump_json(to_json(*telemetry_queue_status(store_))), R"({"pending":1,"oldestPendingAgeMs":750})");
    // The clock was set back after the row was queued.
    set_wall_ms(1'700'000'000'000);
    EXPECT_EQ(telemetry_queue_status(store_)->oldest_pending_age_ms, -50'000);
    // Before 1970 the clock counts as 0.
    set_wall_ms(-5'000);
    EXPECT_EQ(telemetry_queue_status(store_)->oldest_pending_age_ms, -1'700'000'050'000);
    {
        RawDb raw(user_db("alice"));
        raw.exec("UPDATE telemetry_queue SET created_at = -9223372036854775807");
    }
    set_wall_ms(1000);
    EXPECT_EQ(telemetry_queue_status(store_)->oldest_pending_age_ms, INT64_MAX) << "saturates";
}

TEST_F(OfflineTest, TelemetryWithNoActiveUser) {
    const std::int64_t ids[] = {1};
    EXPECT_EQ(enqueue_telemetry(store_, "e", "p").error(), "No active offline user");
    EXPECT_EQ(get_pending_telemetry(store_, 10).error(), "No active offline user");
    EXPECT_EQ(mark_telemetry_synced(store_, ids).error(), "No active offline user");
    EXPECT_TRUE(mark_telemetry_synced(store_, {}).ok());
    EXPECT_EQ(dump_json(to_json(*telemetry_queue_status(store_))), R"({"pending":0,"oldestPendingAgeMs":null})");
    EXPECT_TRUE(offline_records().empty());
}

// A row that cannot be read or opened is named once and set aside: the batch is filled from the
// rows behind it, later batches and the pending count leave it out, and the row itself stays.
TEST_F(TelemetryTest, DamagedRowsAreSetAsideOnce) {
    fill(6);
    {
        RawDb raw(user_db("alice"));
        raw.exec("UPDATE telemetry_queue SET payload_json = 'qmenc1:' || substr(payload_json, 9) WHERE id = 1");
        raw.exec("UPDATE telemetry_queue SET created_at = 'yesterday' WHERE id = 3");
    }
    EXPECT_EQ(fetched_ids(2), (std::vector<std::int64_t>{2, 4}));
    const auto recs = offline_records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].rfind("WARN shell.offline telemetry_row_unreadable - {\"message\":\"", 0), 0u) << recs[0];
    EXPECT_NE(recs[0].find("\"rowId\":1}"), std::string::npos) << recs[0];
    EXPECT_EQ(recs[1], "WARN shell.offline telemetry_row_unreadable - {\"message\":\"Invalid column type Text at "
                       "index: 3, name: created_at\",\"rowId\":3}");
    EXPECT_NE(recs[2].find("\"batchSize\":2,\"limit\":2,\"oldestPendingAgeMs\":0,\"pendingDepth\":4"),
              std::string::npos)
        << recs[2];
    EXPECT_EQ(telemetry_queue_status(store_)->pending, 4);

    mark_log();
    EXPECT_EQ(fetched_ids(1), std::vector<std::int64_t>{2});
    EXPECT_EQ(fetched_ids(-1), (std::vector<std::int64_t>{2, 4, 5, 6}));
    for (const std::string& r : offline_records()) EXPECT_EQ(r.find("telemetry_row_unreadable"), std::string::npos) << r;

    ASSERT_TRUE(mark_telemetry_synced(store_, std::vector<std::int64_t>{2, 4, 5, 6}).ok());
    EXPECT_EQ(telemetry_queue_status(store_)->pending, 0);
    EXPECT_TRUE(fetched_ids(-1).empty());
    RawDb raw(user_db("alice"));
    EXPECT_EQ(raw.rows("SELECT id, synced FROM telemetry_queue WHERE synced != 1"),
              (std::vector<std::string>{"1|2", "3|2"}));
}

// Rows queued by another writer of the file (an earlier version, a test) in one statement.
void queue_raw(RawDb& raw, int n, int synced = 0, std::int64_t created_at = 1'700'000'000'000) {
    raw.exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + std::to_string(n) +
             ") INSERT INTO telemetry_queue (event_type, payload_json, created_at, synced) SELECT 'bulk', '{}', " +
             std::to_string(created_at) + ", " + std::to_string(synced) + " FROM c");
}

// The status that every enqueue, fetch and mark computes, and the fetch itself, read no more of a
// deep queue, or of a long history of sent rows before it, than of a shallow one: the work is
// counted in the database's own steps, whatever the machine's speed.
TEST_F(TelemetryTest, NoOperationReadsMoreOfADeeperQueue) {
    RawDb raw(user_db("alice"));
    auto steps = [&](const char* what, auto&& op) {
        long n = 0;
        sqlite3_progress_handler(store_.db->handle(), 1, [](void* c) { return ++*static_cast<long*>(c), 0; }, &n);
        EXPECT_TRUE(op()) << what;
        sqlite3_progress_handler(store_.db->handle(), 0, nullptr, nullptr);
        return n;
    };
    auto cost = [&] {
        const std::int64_t last = *enqueue_telemetry(store_, "e", "{}");
        const std::int64_t ids[] = {last};
        return std::array<long, 4>{
            steps("enqueue", [&] { return enqueue_telemetry(store_, "e", "{}").ok(); }),
            steps("status", [&] { return telemetry_queue_status(store_).ok(); }),
            steps("fetch", [&] { return get_pending_telemetry(store_, 1).ok(); }),
            steps("mark", [&] { return mark_telemetry_synced(store_, ids).ok(); }),
        };
    };
    queue_raw(raw, 100);
    const auto shallow = cost();
    raw.exec("UPDATE telemetry_queue SET synced = 1");
    queue_raw(raw, 5000, 1);
    queue_raw(raw, 5000);
    const auto deep = cost();
    const char* names[] = {"enqueue", "status", "fetch", "mark"};
    for (std::size_t k = 0; k < deep.size(); ++k) EXPECT_LE(deep[k], shallow[k] + 20) << names[k] << " at 100: " << shallow[k];
}

// A database of an earlier version, with pending, sent and set-aside rows: the counts it answers
// follow the table through every kind of change, a writer of its own included.
TEST_F(OfflineTest, TheQueueDepthOfAnEarlierDatabaseFollowsItsRows) {
    {
        RawDb old(user_db("bob"));
        old.exec(testing::kSchemaSql);
        queue_raw(old, 4, 0, 1'699'999'999'000);
        queue_raw(old, 3, 1, 1'600'000'000'000);
        queue_raw(old, 2, 2, 1'600'000'000'000);
    }
    ASSERT_TRUE(switch_user(store_, "bob").ok());
    RawDb raw(user_db("bob"));
    auto expect_as_the_table = [&](const char* after) {
        const auto status = telemetry_queue_status(store_);
        ASSERT_TRUE(status.ok()) << after;
        const auto table = raw.rows("SELECT COUNT(*), " + std::to_string(1'700'000'000'000) +
                                    " - MIN(created_at) FROM telemetry_queue WHERE synced = 0");
        const std::string age = status->oldest_pending_age_ms ? std::to_string(*status->oldest_pending_age_ms) : "NULL";
        EXPECT_EQ(std::vector<std::string>{std::to_string(status->pending) + "|" + age}, table) << after;
    };
    expect_as_the_table("opening");
    ASSERT_TRUE(enqueue_telemetry(store_, "e", "{}").ok());
    expect_as_the_table("an enqueue");
    const std::int64_t ids[] = {1, 1, 5, 8, 10, 999};  // pending twice, sent, set aside, new, none
    ASSERT_TRUE(mark_telemetry_synced(store_, ids).ok());
    expect_as_the_table("a mark");
    queue_raw(raw, 3);
    raw.exec("UPDATE telemetry_queue SET synced = 0 WHERE id = 5");
    expect_as_the_table("another writer");
    raw.exec("UPDATE telemetry_queue SET payload_json = 'qmenc1:x' WHERE id = 2");
    ASSERT_TRUE(get_pending_telemetry(store_, -1).ok());
    expect_as_the_table("a damaged row set aside");
    ASSERT_TRUE(mark_telemetry_synced(store_, std::vector<std::int64_t>{3, 4, 5, 11, 12, 13}).ok());
    expect_as_the_table("the queue emptied");
    ASSERT_TRUE(switch_user(store_, std::nullopt).ok());
    ASSERT_TRUE(switch_user(store_, "bob").ok());
    expect_as_the_table("opening again");
}

}  // namespace
}  // namespace quillmar::offline_store
