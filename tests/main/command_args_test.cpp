/*
 * Pins down how command arguments are read out of a JSON body: which values each reader accepts,
 * and the error text the caller gets for the others. Each test parses a small body, pairs its
 * address with a command name (mostly `c`) and calls a reader, which returns either a value or an
 * error. The later tests cover a call without a JSON body and arguments that are whole records,
 * decoded by a function the test supplies.
 */
#include "main/command_args.hpp"

#include <gtest/gtest.h>

namespace quillmar::main_app {
namespace {

Json parse(const char* text) { return Json::parse(text); }

// Each case: the arguments object, whether reading "v" succeeds, and a piece of the error.
struct IntCase {
    const char* body;
    // Decides which of the next two fields counts: value is compared only when this is true,
    // error_part only when it is false.
    bool ok;
    std::int64_t value;
    const char* error_part;
};

TEST(CommandArgs, U32AcceptsOnlyIntegerLiteralsInRange) {
    // The form of the literal matters, not just its value: 5.0 and 1e2 are whole numbers but are
    // refused as floating point, while -0 passes as 0. The last two bodies are not objects, and
    // they are reported as a missing key, not as a wrong type.
    const IntCase cases[] = {
        {R"({"v":0})", true, 0, ""},
        {R"({"v":4294967295})", true, 4294967295LL, ""},
        {R"({"v":-0})", true, 0, ""},
        {R"({"v":-1})", false, 0, "integer `-1`, expected u32"},
        {R"({"v":4294967296})", false, 0, "integer `4294967296`, expected u32"},
        {R"({"v":1.5})", false, 0, "floating point"},
        {R"({"v":5.0})", false, 0, "floating point"},
        {R"({"v":1e2})", false, 0, "floating point"},
        {R"({"v":"12"})", false, 0, "invalid type: string, expected u32"},
        {R"({"v":true})", false, 0, "boolean"},
        {R"({"v":null})", false, 0, "invalid type: null"},
        {R"({"v":[1]})", false, 0, "sequence"},
        {R"({"w":1})", false, 0, "command c missing required key v"},
        {R"([1])", false, 0, "command c missing required key v"},
        {R"(18446744073709551616)", false, 0, "missing required key v"},
    };
    for (const auto& c : cases) {
        Json body = parse(c.body);
        // The arguments hold only a pointer to the body, so body has to be a named local that
        // outlives the call.
        auto r = read_u32({"c", &body}, "v");
        // Must stop the test on a mismatch, since the branches below take the value or the error
        // according to c.ok, not r.ok().
        ASSERT_EQ(r.ok(), c.ok) << c.body;
        if (c.ok) {
            EXPECT_EQ(*r, c.value) << c.body;
        } else {
            EXPECT_TRUE(r.error().starts_with("invalid args `v` for command `c`: ")) << r.error();
            EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.body << " -> " << r.error();
        }
    }
}

TEST(CommandArgs, I64AcceptsTheWholeSignedRangeOnly) {
    // The two values just out of range fail differently: 9223372036854775808 is still seen as an
    // integer and refused as no i64, while -9223372036854775809 is reported as floating point.
    const IntCase cases[] = {
        {R"({"v":-9223372036854775808})", true, INT64_MIN, ""},
        {R"({"v":9223372036854775807})", true, INT64_MAX, ""},
        {R"({"v":-5})", true, -5, ""},
        {R"({"v":9223372036854775808})", false, 0, "expected i64"},
        {R"({"v":-9223372036854775809})", false, 0, "floating point"},
        {R"({"v":2.0})", false, 0, "floating point `2.0`"},
        {R"({"v":"3"})", false, 0, "expected i64"},
        {R"({"v":null})", false, 0, "null"},
    };
    for (const auto& c : cases) {
        Json body = parse(c.body);
        auto r = read_i64({"c", &body}, "v");
        ASSERT_EQ(r.ok(), c.ok) << c.body;
        if (c.ok) {
            EXPECT_EQ(*r, c.value);
        } else {
            EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.body << " -> " << r.error();
        }
    }
}

TEST(CommandArgs, TextIsPassedOnUntrimmedAndRequired) {
    Json body = parse(R"({"v":"  Mixed Case  ","n":null,"i":7})");
    EXPECT_EQ(*read_text({"c", &body}, "v"), "  Mixed Case  ");
    EXPECT_FALSE(read_text({"c", &body}, "n").ok());
    EXPECT_FALSE(read_text({"c", &body}, "i").ok());
    EXPECT_FALSE(read_text({"c", &body}, "absent").ok());
    EXPECT_FALSE(read_text({"c", &body}, "V").ok()) << "keys are case-sensitive";
}

TEST(CommandArgs, OptionalTextTreatsAbsentAndNullAlike) {
    Json body = parse(R"({"n":null,"s":"x","i":1})");
    // The star unwraps the Result, so what is compared is the optional inside: a missing key is a
    // success that holds nothing, not an error.
    EXPECT_EQ(*read_optional_text({"c", &body}, "absent"), std::nullopt);
    EXPECT_EQ(*read_optional_text({"c", &body}, "n"), std::nullopt);
    EXPECT_EQ(*read_optional_text({"c", &body}, "s"), std::optional<std::string>("x"));
    auto bad = read_optional_text({"c", &body}, "i");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "invalid args `i` for command `c`: invalid type: integer `1`, expected a string");
}

TEST(CommandArgs, ListsFailAsAWhole) {
    Json body = parse(R"({"texts":["a","b"],"mixed":["a",1],"pids":[1,2,4294967295],
                          "badpid":[1,"2"],"neg":[1,-1],"ids":[-3,9],"floats":[1,2.0],
                          "empty":[],"notalist":"a"})");
    EXPECT_EQ(*read_text_list({"c", &body}, "texts"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(*read_u32_list({"c", &body}, "pids"), (std::vector<std::uint32_t>{1, 2, 4294967295u}));
    EXPECT_EQ(*read_i64_list({"c", &body}, "ids"), (std::vector<std::int64_t>{-3, 9}));
    // An empty list is a valid value, unlike an absent key, which fails in the loop below.
    EXPECT_TRUE(read_u32_list({"c", &body}, "empty")->empty());
    for (const char* key : {"mixed", "notalist"}) EXPECT_FALSE(read_text_list({"c", &body}, key).ok()) << key;
    // In `badpid`, `neg` and `floats` a valid 1 comes first, so a reader that returned the good
    // part of a list would be caught here.
    for (const char* key : {"badpid", "neg", "floats", "absent"}) {
        auto r = read_u32_list({"c", &body}, key);
        ASSERT_FALSE(r.ok()) << key;
        EXPECT_NE(r.error().find(std::string("`") + key + "`"), std::string::npos) << r.error();
    }
    EXPECT_FALSE(read_i64_list({"c", &body}, "floats").ok());
}

TEST(CommandArgs, RawBytesBodyFailsEveryReadArgument) {
    // The null body pointer stands for a call that carried bytes instead of JSON, as the error
    // text below spells out.
    CommandArgs args{"offline_set_library", nullptr};
    // Even the optional reader has to fail here: no JSON body at all is not the same as a body
    // that lacks the key.
    for (auto r : {read_text(args, "entriesJson").ok(), read_optional_text(args, "x").ok(),
                   read_u32(args, "x").ok(), read_record_value(args, "x", NonRecord::to_reader).ok()}) {
        EXPECT_FALSE(r);
    }
    EXPECT_EQ(read_text(args, "entriesJson").error(),
              "invalid args `entriesJson` for command `offline_set_library`: command offline_set_library "
              "expected a value for key entriesJson but the IPC call used a bytes payload");
}

// A value that is no record is refused as such, or goes to the record's reader when that reader
// names itself in the error; an absent key fails either way.
TEST(CommandArgs, RecordArgumentsNeedAnObjectOrArrayUnlessTheReaderTakesAnyValue) {
    Json body = parse(R"({"o":{"a":1},"a":[1],"s":"x","n":null})");
    for (NonRecord non_record : {NonRecord::refused, NonRecord::to_reader}) {
        EXPECT_TRUE(read_record_value({"c", &body}, "o", non_record).ok());
        EXPECT_TRUE(read_record_value({"c", &body}, "a", non_record).ok());
        EXPECT_FALSE(read_record_value({"c", &body}, "absent", non_record).ok());
    }
    // A string and a null are neither object nor array, so here the NonRecord choice decides:
    // refused gives an error, to_reader hands the value back unchanged, null included.
    for (const char* key : {"s", "n"}) {
        EXPECT_FALSE(read_record_value({"c", &body}, key, NonRecord::refused).ok()) << key;
        EXPECT_EQ(read_record_value({"c", &body}, key, NonRecord::to_reader).value(), body[key]) << key;
    }
}

// A record argument's decoding error is wrapped with the key and the command.
TEST(RecordReader, ArgumentErrorsNameKeyAndCommand) {
    constexpr std::string_view kFields[] = {"level", "module", "event"};
    // The decoder is told neither the key nor the command, so its own error can only be the part
    // about the field; read_record_arg has to add the prefix checked below.
    auto decode = [&](const Json& v) -> Result<std::string> {
        RecordReader r = QM_TRY(RecordReader::open(v, kFields));
        return QM_TRY(r.text("event"));
    };
    Json body = parse(R"({"record":{"level":"INFO","module":"m"}})");
    auto d = read_record_arg<std::string>({"diag_log", &body}, "record", decode);
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error(), "invalid args `record` for command `diag_log`: missing field `event`");
}

}  // namespace
}  // namespace quillmar::main_app
