#include "support/json.hpp"

#include <gtest/gtest.h>

namespace quillmar::support {
namespace {

std::string nested(const char* open, const char* close, int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += "1";
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

TEST(Json, NestingDepthIsBounded) {
    EXPECT_TRUE(parse_json_bounded(nested("[", "]", kMaxJsonDepth)).ok());
    auto deep = parse_json_bounded(nested("[", "]", kMaxJsonDepth + 1));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error(), "JSON nesting is deeper than 128 levels");
    // Far deeper input fails cleanly instead of exhausting the stack.
    EXPECT_FALSE(parse_json_bounded(nested("[", "]", 100'000)).ok());
    EXPECT_FALSE(parse_ordered_json_bounded(nested("{\"a\":", "}", 100'000)).ok());
    EXPECT_TRUE(parse_json_bounded("[[1]]", 2).ok());
    EXPECT_FALSE(parse_json_bounded("[[[1]]]", 2).ok());
    EXPECT_FALSE(parse_json_bounded("{\"a\":{\"b\":{}}}", 2).ok());
}

TEST(Json, ReaderErrorsAreReported) {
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
    EXPECT_EQ(dump_json(Json("a\xff"
                             "b")),
              "\"a\uFFFDb\"");
    EXPECT_EQ(dump_json_pretty(Json{{"a", 1}}), "{\n  \"a\": 1\n}");
}

TEST(Json, TypeErrorsNameTheValueTheWayTheArgumentReaderDoes) {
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
