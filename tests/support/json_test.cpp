/*
 * Exercises the JSON helpers from both ends: reading text under limits on nesting and on the
 * memory of the parsed tree, and writing values back as text. Where it can, a test takes its
 * expectation from the JSON library itself, comparing the bounded readers with Json::parse and the
 * compact writer with dump(). Json sorts its keys while OrderedJson keeps them as inserted, so
 * most checks run on both types, and the conversions between the two are tested as well.
 */
#include "support/json.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quillmar::support {
namespace {

// Wraps a single 1 in depth copies of open and close, so nested("[", "]", 2) gives [[1]]. An
// opener such as {"a": nests objects the same way, and a depth of 0 leaves the bare 1.
std::string nested(const char* open, const char* close, int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

TEST(Json, NestingDepthIsBounded) {
    // The limit is inclusive: a text exactly kMaxJsonDepth deep parses and one level more is
    // refused. The literal 128 in the message below also pins the constant, so changing it means
    // changing this text.
    EXPECT_TRUE(parse_json_bounded(nested("[", "]", kMaxJsonDepth)).ok());
    auto deep = parse_json_bounded(nested("[", "]", kMaxJsonDepth + 1));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error(), "JSON nesting is deeper than 128 levels");
    // Far deeper input fails cleanly instead of exhausting the stack.
    EXPECT_FALSE(parse_json_bounded(nested("[", "]", 100'000)).ok());
    EXPECT_FALSE(parse_ordered_json_bounded(nested("{\"a\":", "}", 100'000)).ok());
    // Only arrays and objects count as levels, so the 1 inside [[1]] adds none. An empty container
    // does count: the innermost {} of the last text is its third level.
    EXPECT_TRUE(parse_json_bounded("[[1]]", 2).ok());
    EXPECT_FALSE(parse_json_bounded("[[[1]]]", 2).ok());
    EXPECT_FALSE(parse_json_bounded("{\"a\":{\"b\":{}}}", 2).ok());
}

TEST(Json, BoundedParseGivesThePlainReadersValuesAndTexts) {
    // Syntax errors read like the plain reader's; a fault before the depth limit is the one named.
    struct Case {
        const char* text;
        int max_depth;
        const char* depth_error;  // null: the plain reader's result
    } cases[] = {
        {"[{\"a\":1,\"a\":2},[],{}]", 2, nullptr},
        {"{\"b\":[1,{\"c\":null}],\"a\":\"\\u00e9\"}", 3, nullptr},
        {"[[x[[[", 2, nullptr},
        {"[[1],[2],[3]", 2, nullptr},
        {"[1] [2]", 2, nullptr},
        {"[[[x", 2, "JSON nesting is deeper than 2 levels"},
        {"[[{}]]", 2, "JSON nesting is deeper than 2 levels"},
        {"{\"a\":[[1]]}", 2, "JSON nesting is deeper than 2 levels"},
    };
    // Whichever fault comes first in the text decides the message. In [[x[[[ the x at depth two
    // stops the parse before a third bracket is reached, whereas [[[x crosses the limit of 2
    // before its x is read.
    for (const Case& c : cases) {
        auto got = parse_json_bounded(c.text, c.max_depth);
        auto got_ordered = parse_ordered_json_bounded(c.text, c.max_depth);
        if (c.depth_error) {
            // A parse that succeeds is turned into an empty string, so a missing error shows up as
            // a mismatch instead of error() being asked of a good result.
            EXPECT_EQ(got.ok() ? "" : got.error(), c.depth_error) << c.text;
            EXPECT_EQ(got_ordered.ok() ? "" : got_ordered.error(), c.depth_error) << c.text;
            continue;
        }
        // Stays empty when the plain reader accepts the text, which makes the comparisons below
        // cover success and failure alike.
        std::string plain_error;
        Json plain;
        try {
            plain = Json::parse(c.text);
        } catch (const Json::exception& e) {
            plain_error = e.what();
        }
        EXPECT_EQ(got.ok() ? "" : got.error(), plain_error) << c.text;
        EXPECT_EQ(got_ordered.ok() ? "" : got_ordered.error(), plain_error) << c.text;
        if (got.ok()) {
            EXPECT_EQ(*got, plain) << c.text;
        }
        if (got_ordered.ok()) {
            // Comparing written texts checks the order of the keys along with the values.
            EXPECT_EQ(dump_json(*got_ordered), dump_json(OrderedJson::parse(c.text))) << c.text;
        }
    }
}

// The tree's cost is what its values take of the heap, not the length of their text: a long text
// costs its length, many small values far more than theirs.
TEST(Json, TreeSizeIsBoundedByWhatTheValuesTake) {
    // Builds an array of n copies of item, with a comma before each but the first: repeated("1",
    // 3) gives [1,1,1].
    auto repeated = [](const std::string& item, std::size_t n) {
        std::string s = "[";
        for (std::size_t i = 0; i < n; ++i) s += (i ? "," : "") + item;
        return s + "]";
    };
    const std::string long_text = "{\"s\":\"" + std::string(1u << 20, 'x') + "\"}";
    const std::string empty_objects = repeated("{}", 10'000);  // 30 KB of text, some 640 KB parsed
    // The refused texts are 30 to 40 KB and their limit is 256 KiB, yet both sizes read as 1 MiB,
    // so the message does not go below one MiB.
    const char* refused =
        "JSON of 1 MiB holds too many values: parsed, it would take more than 1 MiB of memory";
    // Numbers sit in the array's own storage, while each [] or {} needs a heap block of its own.
    // That is why 10,000 ones fit in 256 KiB and 10,000 empty arrays do not.
    struct Case {
        std::string text;
        std::size_t max_tree_bytes;
        const char* error;  // null: parses
    } cases[] = {
        {long_text, 2u << 20, nullptr},
        {empty_objects, 1u << 20, nullptr},
        {empty_objects, 256u << 10, refused},
        {repeated("1", 10'000), 256u << 10, nullptr},
        {repeated("[]", 10'000), 256u << 10, refused},
        {repeated("{\"a\":1}", 5'000), 256u << 10, refused},
        // A fault of the text before the limit is the one named.
        {"[{},{},x" + empty_objects, 1000, "[json.exception.parse_error.101] parse error at line 1, column 8: "
                                         "syntax error while parsing value - invalid literal; last read: '[{},{},x'"},
        {empty_objects, 0, nullptr},  // no limit
    };
    for (const Case& c : cases) {
        const auto got = parse_json_bounded(c.text, {.max_tree_bytes = c.max_tree_bytes});
        if (!c.error) {
            // The label is cut to 20 characters because one of the texts is over a megabyte long.
            EXPECT_TRUE(got.ok()) << c.text.substr(0, 20) << ": " << got.error();
        } else {
            ASSERT_FALSE(got.ok()) << c.text.substr(0, 20);
            EXPECT_EQ(got.error(), c.error) << c.text.substr(0, 20);
        }
    }
}

TEST(Json, ReaderErrorsAreReported) {
    // In turn: no value at all, an unclosed object, a trailing comma, a missing colon and a string
    // holding a byte that is not UTF-8. Only the presence of a message is checked here, not its
    // wording.
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "\"\xff\""}) {
        auto r = parse_json_bounded(bad);
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_FALSE(r.error().empty());
    }
}

TEST(Json, DumpIsCompactUnescapedAndReplacesInvalidUtf8) {
    Json sorted = {{"b", 1}, {"a", "\u00e9"}};
    EXPECT_EQ(dump_json(sorted), "{\"a\":\"\u00e9\",\"b\":1}");
    OrderedJson ordered = OrderedJson::object();
    ordered["b"] = 1;
    ordered["a"] = 2;
    EXPECT_EQ(dump_json(ordered), "{\"b\":1,\"a\":2}");
    // The literal is split because a hex escape takes every hex digit that follows, and b is one.
    EXPECT_EQ(dump_json(Json("a\xff"
                             "b")),
              "\"a\uFFFDb\"");
    EXPECT_EQ(dump_json_pretty(Json{{"a", 1}}), "{\n  \"a\": 1\n}");
}

// The compact writer is ours for speed; what it writes is the library's, byte for byte.
TEST(Json, DumpWritesWhatTheLibraryWrites) {
    std::string controls;
    // Covers 0x00 to 0x1F. They are pushed one at a time because a NUL would end a C string early.
    for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
    const std::string texts[] = {"", controls, "\"\\/\x7f", "\u00e9\u20ac\U0001F600\ufeff", "a\xff", "\xc3",
                                 "\xed\xa0\x80", "\xf4\x90\x80\x80x", "ok\xe2\x82", "\xef\xbf\xbd", std::string("a\0b", 3)};
    OrderedJson ordered = OrderedJson::object();
    Json sorted = Json::object();
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        // Each text serves as key and as value, so both places where the writer escapes strings
        // are covered.
        ordered[texts[i]] = texts[i];
        sorted[texts[i]] = Json::array({texts[i], static_cast<int>(i)});
    }
    const OrderedJson values[] = {
        ordered,
        to_ordered(sorted),
        OrderedJson::parse(R"([null,true,false,0,-1,18446744073709551615,-9223372036854775808,5.0,1e300,-0.0,0.1,[],{},[[{}]],{"a":{"b":[1,{"c":"d"}]}}])"),
        OrderedJson(std::numeric_limits<double>::quiet_NaN()),
        OrderedJson(std::numeric_limits<double>::infinity()),
        OrderedJson::binary({1, 2, 3}, 7),
        OrderedJson("text"),
    };
    for (const OrderedJson& v : values) {
        // The arguments ask for no indentation, no escaping of non-ASCII characters, and U+FFFD in
        // place of invalid bytes. With the library's default handler, dump() would throw on the
        // broken texts above.
        EXPECT_EQ(dump_json(v), v.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
        const Json s = to_sorted(v);
        EXPECT_EQ(dump_json(s), s.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    // Texts of random bytes, most of them valid UTF-8.
    std::uint32_t x = 12345;
    // The order matters: the first ten pieces are complete characters, and the stray bytes come
    // only after them, where the index below seldom reaches.
    const char* pieces[] = {"a", "\"", "\\", "\n", "\x01", "\x1f", "\x7f", "\u00e9", "\u3000", "\U0001F600", "\xff", "\xc2", "\x80", " "};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // The top bits of the new x choose the range: seven times in eight an index below 10,
        // otherwise one below 14 that may hit a stray byte. The fixed seed gives the same texts on
        // each run.
        for (int k = 0; k < 12; ++k) text += pieces[(x = x * 1664525 + 1013904223) >> 28 & 7 ? (x >> 8) % 10 : (x >> 8) % 14];
        const Json v = Json::array({text, Json{{text, 1}}});
        ASSERT_EQ(dump_json(v), v.dump(-1, ' ', false, Json::error_handler_t::replace)) << text;
    }
}

TEST(Json, ConversionsKeepEveryValueAndSortOnlyTowardsJson) {
    // Each text is read as OrderedJson; to_sorted writes `sorted`, and to_ordered of that gives
    // the same text back (it keeps the sorted order). Number kinds and string bytes survive both.
    struct Case {
        const char* ordered;
        const char* sorted;
    } cases[] = {
        {R"({"b":1,"a":{"y":[{"d":1,"c":2}],"x":null},"B":true})",
         R"({"B":true,"a":{"x":null,"y":[{"c":2,"d":1}]},"b":1})"},
        {R"([3,-1,18446744073709551615,5.0,"s",false,[],{}])",
         R"([3,-1,18446744073709551615,5.0,"s",false,[],{}])"},
        {R"("text")", R"("text")"},
        {"null", "null"},
    };
    for (const Case& c : cases) {
        // Keys sort by byte value at every depth, also inside arrays, so "B" (0x42) comes before
        // "a" (0x61).
        const Json sorted = to_sorted(OrderedJson::parse(c.ordered));
        EXPECT_EQ(sorted.dump(), c.sorted) << c.ordered;
        EXPECT_EQ(to_ordered(sorted).dump(), sorted.dump()) << c.ordered;
    }
    const OrderedJson kinds = to_ordered(Json::parse("[-1,1,1.0]"));
    // is_number_integer() is true for unsigned numbers too, so the check for the unsigned kind is
    // the stricter one.
    EXPECT_TRUE(kinds[0].is_number_integer() && kinds[1].is_number_unsigned());
    EXPECT_TRUE(kinds[2].is_number_float());
    // Bytes that are not UTF-8 are carried as they are; writing decides what becomes of them.
    EXPECT_EQ(to_ordered(Json("a\xff")).get<std::string>(), "a\xff");
    EXPECT_EQ(to_sorted(OrderedJson::binary({1, 2}, 7)), Json::binary({1, 2}, 7));
}

TEST(Json, TypeErrorsNameTheValueTheWayTheArgumentReaderDoes) {
    // Booleans and numbers are quoted with their value, and 5.0 keeps its fraction so that it does
    // not read as an integer. Strings, arrays and objects are named by kind alone, so a string's
    // content stays out of the message.
    const std::pair<Json, std::string> cases[] = {
        {Json(nullptr), "invalid type: null, expected u32"},
        {Json(true), "invalid type: boolean `true`, expected u32"},
        {Json(-1), "invalid type: integer `-1`, expected u32"},
        {Json(5.0), "invalid type: floating point `5.0`, expected u32"},
        {Json("5"), "invalid type: string, expected u32"},
        {Json::array({1}), "invalid type: sequence, expected u32"},
        {Json::object(), "invalid type: map, expected u32"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(json_type_error(value, "u32"), text) << value.dump();
}

}  // namespace
}  // namespace quillmar::support
