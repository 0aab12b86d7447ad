// The resolver commands as the dispatcher calls them: argument decoding, replies, and the
// records of the instrumentation and of a slow store lookup.
#include <gtest/gtest.h>

#include <fstream>

#include "common/logging_test.hpp"
#include "main/dispatch.hpp"
#include "platform/clock.hpp"
#include "common/prefix_fixture.hpp"

namespace quillmar::main_app {
namespace {

using namespace std::chrono_literals;
using store_testing::PrefixFixture;

// log_: the shell.ipc and shell.resolve records.
class StoreCommands : public quillmar::testing::LoggingTest {
protected:
    // Records are collected from these two sources only; the exact comparisons below rely on that.
    StoreCommands() : LoggingTest({"shell.ipc", "shell.resolve"}) {}

    static CommandResult call(std::string_view name, const Json& body) {
        const CommandEntry* entry = find_command(name);
        if (!entry) return err("no such command");
        return run_command(*entry, {name, &body}, CommandContext{});
    }

    // Must stay declared before scoped_, which is initialised from its root and, being destroyed
    // first, stops pointing at the prefix before the prefix goes away.
    PrefixFixture prefix_;
    platform::ScopedWinePrefix scoped_{prefix_.root()};
};

// The prefix is empty, so a payload that decodes can only answer null, and any error comes from
// decoding. Unknown members are ignored, kind is case-sensitive, and product id 0 is accepted.
// 4294967296 is one more than the largest u32, 4294967295. In the array form the first element is
// the kind and only the rest are counted, so ["ea"] has length 0 and ["ea","x","y"] length 2. The
// last case puts the members at the top level, where the payload key itself is missing.
TEST_F(StoreCommands, PayloadDecoding) {
    const std::string head = "invalid args `payload` for command `resolve_store_executable`: ";
    struct Case {
        Json body;
        std::optional<std::string> error;  // none: decoded, answered null from the empty prefix
    } cases[] = {
        {{{"payload", {{"kind", "gog"}, {"gog_product_id", 1}}}}, std::nullopt},
        {{{"payload", {{"kind", "epic"}, {"epic_catalog_id", "fn:4fe"}, {"extra", 1}}}}, std::nullopt},
        {{{"payload", {{"kind", "ea"}, {"ea_product_id", "x"}}}}, std::nullopt},
        {{{"payload", {{"kind", "ubisoft"}, {"ubisoft_space_id", "5"}}}}, std::nullopt},
        {{{"payload", Json::array({"gog", 1})}}, std::nullopt},
        {{{"payload", {{"kind", "gog"}, {"gog_product_id", 0}}}}, std::nullopt},
        {{{"payload", {{"gog_product_id", 1}}}}, head + "missing field `kind`"},
        {{{"payload", {{"kind", "gog"}}}}, head + "missing field `gog_product_id`"},
        {{{"payload", {{"kind", "ea"}, {"epic_catalog_id", "x"}}}}, head + "missing field `ea_product_id`"},
        {{{"payload", {{"kind", "GOG"}, {"gog_product_id", 1}}}},
         head + "unknown variant `GOG`, expected one of `epic`, `gog`, `ea`, `ubisoft`"},
        {{{"payload", {{"kind", "steam"}}}}, head + "unknown variant `steam`, expected one of `epic`, `gog`, `ea`, `ubisoft`"},
        {{{"payload", {{"kind", 3}}}}, head + "invalid type: integer `3`, expected variant identifier"},
        {{{"payload", {{"kind", "gog"}, {"gog_product_id", "12"}}}}, head + "invalid type: string, expected u32"},
        {{{"payload", {{"kind", "gog"}, {"gog_product_id", 1.5}}}},
         head + "invalid type: floating point `1.5`, expected u32"},
        {{{"payload", {{"kind", "gog"}, {"gog_product_id", 4294967296}}}},
         head + "invalid value: integer `4294967296`, expected u32"},
        {{{"payload", {{"kind", "gog"}, {"gog_product_id", -1}}}}, head + "invalid value: integer `-1`, expected u32"},
        {{{"payload", {{"kind", "epic"}, {"epic_catalog_id", 5}}}}, head + "invalid type: integer `5`, expected a string"},
        {{{"payload", "gog"}}, head + "invalid type: string, expected internally tagged enum ResolveStoreExePayload"},
        {{{"payload", nullptr}}, head + "invalid type: null, expected internally tagged enum ResolveStoreExePayload"},
        {{{"payload", Json::array()}}, head + "invalid length 0, expected internally tagged enum ResolveStoreExePayload"},
        {{{"payload", Json::array({"ea"})}},
         head + "invalid length 0, expected struct variant ResolveStoreExePayload::Ea with 1 element"},
        {{{"payload", Json::array({"ea", "x", "y"})}}, head + "invalid length 2, expected 1 element in sequence"},
        // The length is checked before the member is read.
        {{{"payload", Json::array({"gog", "x", "y"})}}, head + "invalid length 2, expected 1 element in sequence"},
        {{{"payload", {{"kind", "ea"}, {"ea_product_id", nullptr}}}}, head + "invalid type: null, expected a string"},
        {{{"kind", "gog"}, {"gog_product_id", 1}},
         head + "command resolve_store_executable missing required key payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.dump());
        // Marks the log for each case, so the check for no records is not upset by the successful
        // calls before it.
        log_.mark();
        CommandResult r = call("resolve_store_executable", c.body);
        if (c.error) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), *c.error);
            EXPECT_EQ(log_.added(), std::vector<Json>{});  // the command function did not run
        } else {
            ASSERT_TRUE(r.ok()) << r.error();
            // Nothing found is a success with a null value, not an error.
            EXPECT_EQ(*r, OrderedJson(nullptr));
        }
    }
}

TEST_F(StoreCommands, AnswersThePathOrNull) {
    prefix_.write("C:\\GOG Games\\Foo\\foo.exe", 1);
    // The backslashes are escaped twice, once for C++ and once for the hive format, so four in the
    // source stand for one in the key or path. The last part of the key is the product id that the
    // call asks for.
    prefix_.machine_hive("[Software\\\\GOG.com\\\\Games\\\\42] 1\n\"exe\"=\"C:\\\\GOG Games\\\\Foo\\\\foo.exe\"\n");
    CommandResult r = call("resolve_store_executable", {{"payload", {{"kind", "gog"}, {"gog_product_id", 42}}}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, OrderedJson("C:\\GOG Games\\Foo\\foo.exe"));

    // The registry gives the folder in lower case with a forward slash, while the expected reply
    // has backslashes and the spelling of the files written below.
    prefix_.user_hive("[Software\\\\Valve\\\\Steam] 1\n\"SteamPath\"=\"c:/steam\"\n");
    // The manifest links the id to a folder: 570 selects appmanifest_570.acf, whose installdir
    // Dota leads to steamapps\common\Dota and the executable in it.
    prefix_.write("C:\\Steam\\steamapps\\appmanifest_570.acf", "\"installdir\" \"Dota\"");
    prefix_.write("C:\\Steam\\steamapps\\common\\Dota\\dota2.exe", 1);
    r = call("resolve_steam_app_executable", {{"steamAppId", 570}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, OrderedJson("C:\\Steam\\steamapps\\common\\Dota\\dota2.exe"));
    // No manifest exists for 571, so the call succeeds with null.
    r = call("resolve_steam_app_executable", {{"steamAppId", 571}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, OrderedJson(nullptr));

    r = call("resolve_steam_app_executable", {{"steamAppId", "570"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "invalid args `steamAppId` for command `resolve_steam_app_executable`: invalid type: string, expected u32");

    std::vector<Json> recs = log_.summaries();
    // Four calls were made but only three leave a record: the string id is refused during
    // decoding, before the instrumentation starts. The null answer for 571 still counts as
    // invoke_ok.
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0][3]["cmd"], "resolve_store_executable");
    for (const Json& rec : recs) EXPECT_EQ(rec[0], "invoke_ok");
    EXPECT_EQ(recs[2][3]["cmd"], "resolve_steam_app_executable");
}

// The store lookup alone is timed: the monotonic clock reads, in order, the instrumentation's
// start, the lookup's start, the lookup's end and the instrumentation's end.
TEST_F(StoreCommands, SlowLookupRecordAtThreeSeconds) {
    prefix_.write("C:\\GOG Games\\Foo\\foo.exe", 1);
    prefix_.machine_hive("[Software\\\\GOG.com\\\\Games\\\\42] 1\n\"exe\"=\"C:\\\\GOG Games\\\\Foo\\\\foo.exe\"\n");
    struct Case {
        std::chrono::nanoseconds lookup;
        std::uint32_t id;
        std::vector<Json> want;
    };
    auto slow = [](std::uint64_t ms, bool found) {
        return Json::array({"store_resolve_slow", "WARN", "QM-SHELL-IPC-001",
                            {{"durationMs", ms}, {"found", found}, {"kind", "gog"}}});
    };
    auto invoke = [](const char* event, const char* level, const char* code, std::uint64_t ms) {
        return Json::array({event, level, code, {{"cmd", "resolve_store_executable"}, {"durationMs", ms}}});
    };
    // The store_resolve_slow record begins at exactly 3000 ms. At 2999.999 ms the duration is cut
    // to 2999 rather than rounded up, and only invoke_slow appears. Id 7 has no key in the hive,
    // so its lookup is reported with found false. The lookup's record comes first because the
    // invoke record is written after the command has finished.
    const std::vector<Case> cases = {
        {20ms, 42, {invoke("invoke_ok", "DEBUG", "", 20)}},
        {2999ms + 999us, 42, {invoke("invoke_slow", "WARN", "QM-SHELL-IPC-001", 2999)}},
        {3000ms, 42, {slow(3000, true), invoke("invoke_slow", "WARN", "QM-SHELL-IPC-001", 3000)}},
        {3000ms, 7, {slow(3000, false), invoke("invoke_slow", "WARN", "QM-SHELL-IPC-001", 3000)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lookup.count());
        const platform::SteadyTime t0 = platform::SteadyTime{} + 100h;
        // Both starts read t0 and both ends read t0 plus the lookup time, so the two records must
        // show the same duration. The 100 hours are only an offset, as nothing but differences is
        // reported.
        std::vector<platform::SteadyTime> reads = {t0, t0, t0 + c.lookup, t0 + c.lookup};
        std::size_t next = 0;
        platform::ScopedClock clock({.system_now = {}, .steady_now = [&] {
                                         // A read beyond the fourth repeats the last value instead
                                         // of running off the vector, while next goes on counting.
                                         // Both are captured by reference and declared before the
                                         // clock, so they outlive it.
                                         return reads[std::min(next++, reads.size() - 1)];
                                     }});
        log_.mark();
        CommandResult r = call("resolve_store_executable", {{"payload", {{"kind", "gog"}, {"gog_product_id", c.id}}}});
        ASSERT_TRUE(r.ok());
        // Exactly four reads: one more or one fewer would mean the times above were given to the
        // wrong measuring points.
        EXPECT_EQ(next, 4u);
        EXPECT_EQ(log_.summaries(), c.want);
    }
}

}  // namespace
}  // namespace quillmar::main_app
