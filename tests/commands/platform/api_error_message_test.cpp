/*
 * Checks how a failed HTTP reply is turned into one line of error text, and how strings are picked
 * out of a JSON array. Rows feed a status and a raw body to api_error_message and compare the
 * complete result, so the wording, the trimming and the cut-off are all pinned.
 */
#include <gtest/gtest.h>

#include "commands/platform/signin_requests.hpp"

namespace quillmar::commands::platform_commands {
namespace {

TEST(ApiErrorMessage, MessageMemberOrTrimmedBody) {
    // The limit is 240 bytes, counted after trimming: 240 b's between spaces come back whole,
    // while 241 are cut to 240 and gain "…". A string in "message" is not cut, so 300 m's survive.
    const std::string b240(240, 'b');
    // 238 ASCII bytes, then "ł" (2 bytes) ends exactly at 240; "…" (3 bytes) would straddle it.
    const std::string fits_exactly = std::string(238, 'a') + "\xc5\x82" + "tail";
    // Backs the cut up to 239 bytes, so no partial character is left.
    const std::string straddles = std::string(239, 'a') + "\xe2\x80\xa6" + "tail";
    struct Case {
        std::uint16_t status;
        std::string body;
        std::string error;
    } cases[] = {
        {401, R"({"message":"  Token expired  "})", "API 401:   Token expired  "},
        {400, " {\"message\":\"x\",\"code\":7} \n", "API 400: x"},
        {422, R"({"message":["a",1,"b",null]})", "API 422: a b"},
        {422, R"({"message":[]})", R"(API 422: {"message":[]})"},
        {422, R"({"message":[1,2]})", R"(API 422: {"message":[1,2]})"},
        {500, R"({"message":42})", R"(API 500: {"message":42})"},
        {500, R"({"error":"nope"})", R"(API 500: {"error":"nope"})"},
        {500, R"(["message"])", R"(API 500: ["message"])"},
        {502, "  <html>Bad gateway</html>\r\n", "API 502: <html>Bad gateway</html>"},
        {503, "", "API returned HTTP 503"},
        {503, " \t\r\n\u00a0", "API returned HTTP 503"},
        {500, b240, "API 500: " + b240},
        {500, "  " + b240 + "  ", "API 500: " + b240},
        {500, b240 + "c", "API 500: " + b240 + "\u2026"},
        {500, fits_exactly, "API 500: " + fits_exactly.substr(0, 240) + "\u2026"},
        {500, straddles, "API 500: " + std::string(239, 'a') + "\u2026"},
        {404, R"({"message":")" + std::string(300, 'm') + R"("})", "API 404: " + std::string(300, 'm')},
    };
    for (const auto& c : cases) EXPECT_EQ(api_error_message(c.status, c.body), c.error) << c.body;
}

TEST(ApiErrorMessage, CollectStringItemsSkipsOtherKinds) {
    // The empty string counts as a string and stays; the nested ["c"] is skipped, not searched.
    EXPECT_EQ(collect_string_items(Json::parse(R"(["a",{"b":1},["c"],"",true,"d"])")),
              (std::vector<std::string>{"a", "", "d"}));
    EXPECT_TRUE(collect_string_items(Json("a")).empty());
}

}  // namespace
}  // namespace quillmar::commands::platform_commands
