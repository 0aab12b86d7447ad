// The stored open play session: a round trip per user, sealed at rest, how long ago it was saved
// (or that the machine has started again since), its limits, and databases of earlier versions.
#include <gtest/gtest.h>

#include "common/offline_fixture.hpp"
#include "offline_store/play_session.hpp"
#include "offline_store/sealed_payload.hpp"
#include "offline_store/telemetry_queue.hpp"
#include "platform/boot_clock.hpp"

namespace quillmar::offline_store {
namespace {
namespace play_session_test {

using testing::OfflineTest;
using testing::RawDb;

// The store with a machine clock and a boot of the test's own.
class PlaySessionTest : public OfflineTest {
protected:
    std::int64_t monotonic_ = 5'000'000;
    Result<std::string> boot_ = std::string("boot-1");
    platform::ScopedBootClock boot_clock_{{.monotonic_ms = [this] { return monotonic_; }, .boot_id = [this] { return boot_; }}};

    // What a reader gets now, as the command answers it.
    std::string stored() {
        auto s = get_play_session(store_);
        if (!s) return "error: " + s.error();
        return *s ? support::dump_json(to_json(**s)) : "none";
    }
};

TEST_F(PlaySessionTest, RoundTripPerUserAndSealedOnDisk) {
    EXPECT_EQ(stored(), "none") << "no user";
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    EXPECT_EQ(stored(), "none") << "nothing stored yet";

    ASSERT_TRUE(set_play_session(store_, R"({"game":"first"})").ok());
    monotonic_ += 1500;
    ASSERT_TRUE(set_play_session(store_, R"({"game":"second"})").ok()) << "replaces the first";
    monotonic_ += 250;
    EXPECT_EQ(stored(), R"({"sessionJson":"{\"game\":\"second\"}","sinceSavedMs":250})");
    {
        RawDb raw(user_db("alice"));
        const auto rows = raw.rows("SELECT session_json, saved_monotonic_ms, boot_id FROM play_session");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows[0].starts_with("qmenc1:")) << rows[0];
        EXPECT_EQ(rows[0].find("second"), std::string::npos) << rows[0];
        EXPECT_TRUE(rows[0].ends_with("|5001500|boot-1")) << rows[0];
    }

    // Another user's database never sees it, and switching back finds it again.
    ASSERT_TRUE(switch_user(store_, "bob").ok());
    EXPECT_EQ(stored(), "none");
    ASSERT_TRUE(set_play_session(store_, std::nullopt).ok()) << "removing what is not there";
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    EXPECT_EQ(stored(), R"({"sessionJson":"{\"game\":\"second\"}","sinceSavedMs":250})");

    ASSERT_TRUE(set_play_session(store_, std::nullopt).ok());
    EXPECT_EQ(stored(), "none");
    RawDb raw(user_db("alice"));
    EXPECT_TRUE(raw.rows("SELECT * FROM play_session").empty());
}

// The time since the save counts only within one boot: after a restart of the machine, or when
// the boot cannot be told at either end, nothing of the session can be known to still run.
TEST_F(PlaySessionTest, TheTimeSinceTheSaveNeedsTheSameBoot) {
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    struct Case {
        const char* what;
        Result<std::string> boot_at_save, boot_now;
        std::int64_t monotonic_now;  // saved at 5'000'000
        const char* since;
    };
    const Case cases[] = {
        {"the same boot", std::string("boot-1"), std::string("boot-1"), 5'090'000, "90000"},
        {"saved this very moment", std::string("boot-1"), std::string("boot-1"), 5'000'000, "0"},
        {"the machine started again", std::string("boot-1"), std::string("boot-2"), 12'000, "null"},
        {"a later boot whose clock has passed the saved time", std::string("boot-1"), std::string("boot-2"), 9'000'000,
         "null"},
        {"no boot known at the save", err("no boot id"), std::string("boot-1"), 5'001'000, "null"},
        {"no boot known now", std::string("boot-1"), err("no boot id"), 5'001'000, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        monotonic_ = 5'000'000;
        boot_ = c.boot_at_save;
        ASSERT_TRUE(set_play_session(store_, "{}").ok());
        monotonic_ = c.monotonic_now;
        boot_ = c.boot_now;
        EXPECT_EQ(stored(), std::string(R"({"sessionJson":"{}","sinceSavedMs":)") + c.since + "}");
    }
}

TEST_F(PlaySessionTest, RefusalsLeaveTheStoredSessionAlone) {
    EXPECT_EQ(set_play_session(store_, "{}").error(), "No active offline user");
    EXPECT_EQ(set_play_session(store_, std::nullopt).error(), "No active offline user");

    ASSERT_TRUE(switch_user(store_, "alice").ok());
    ASSERT_TRUE(set_play_session(store_, "kept").ok());
    const std::string at_limit(kMaxPlaySessionBytes, 'x');
    const Status over = set_play_session(store_, at_limit + "x");
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "Play session too large: 1048577 bytes, at most 1048576");
    EXPECT_EQ(stored(), R"({"sessionJson":"kept","sinceSavedMs":0})");
    ASSERT_TRUE(set_play_session(store_, at_limit).ok()) << "1 MiB itself is taken";

    // A stored text that no longer opens is reported, not handed back damaged.
    {
        RawDb raw(user_db("alice"));
        raw.exec("UPDATE play_session SET session_json = 'qmenc1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'");
    }
    EXPECT_EQ(stored(), "error: Decrypt failed: aead::Error");

    store_.lock.poison();
    EXPECT_EQ(set_play_session(store_, "{}").error(), "poisoned lock: another task failed inside");
    EXPECT_EQ(stored(), "error: poisoned lock: another task failed inside");
}

// A database of an earlier version, which has no place for the session, opens with its rows as
// they were and takes a session from then on.
TEST_F(PlaySessionTest, ADatabaseOfAnEarlierVersionGainsTheSession) {
    {
        RawDb raw(user_db("alice"));
        raw.exec(testing::kSchemaSql);
        raw.exec("INSERT INTO telemetry_queue (event_type, payload_json, created_at) VALUES ('end', 'queued-before', 5)");
    }
    ASSERT_TRUE(switch_user(store_, "alice").ok());
    EXPECT_EQ(stored(), "none");
    ASSERT_TRUE(set_play_session(store_, "{}").ok());
    EXPECT_EQ(stored(), R"({"sessionJson":"{}","sinceSavedMs":0})");
    auto rows = get_pending_telemetry(store_, -1);
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].payload_json, "queued-before");
}

}  // namespace play_session_test
}  // namespace
}  // namespace quillmar::offline_store
