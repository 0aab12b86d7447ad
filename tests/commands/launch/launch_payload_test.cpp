/*
 * Checks how launch requests are decoded from JSON into a variant of Steam, URI and local
 * launches, and how a launch result is written back. A payload may be an object tagged by `kind`
 * or an array with the tag first and the members after it in a fixed order. Both forms go through
 * decode_launch_payload, whose result holds either the variant or an error string that is compared
 * in full.
 */
#include "commands/launch/launch_payload.hpp"

#include <gtest/gtest.h>

namespace quillmar::commands::launch {
namespace {

TEST(LaunchPayload, DecodesEachKindInBothForms) {
    // `uri` is a number here, which a uri launch would refuse; the decoding still succeeds because
    // the steam kind doesn't read that member.
    auto steam = decode_launch_payload(Json::parse(R"({"kind":"steam","steam_app_id":570,"uri":7})"));
    ASSERT_TRUE(steam.ok()) << steam.error();
    EXPECT_EQ(std::get<SteamLaunch>(*steam).steam_app_id, 570u);

    auto uri = decode_launch_payload(Json::parse(R"(["uri","steam://rungameid/570"])"));
    ASSERT_TRUE(uri.ok()) << uri.error();
    EXPECT_EQ(std::get<UriLaunch>(*uri).uri, "steam://rungameid/570");

    // Members of other kinds are ignored; absent and null optional members mean none.
    auto local = decode_launch_payload(
        Json::parse(R"({"kind":"local","executable_path":"game.exe","working_dir":null,"steam_app_id":5})"));
    ASSERT_TRUE(local.ok()) << local.error();
    const auto& l = std::get<LocalLaunch>(*local);
    EXPECT_EQ(l.executable_path, "game.exe");
    EXPECT_EQ(l.working_dir, std::nullopt);
    EXPECT_EQ(l.launch_args, std::nullopt);

    // After the tag come executable_path, working_dir and launch_args, in that order. The raw
    // string leaves the doubled backslashes to the JSON parser, so `C:\\` there and "C:\\" in the
    // C++ literal below both mean one backslash.
    auto local_array = decode_launch_payload(Json::parse(R"(["local","C:\\g.exe","C:\\","-w 1"])"));
    ASSERT_TRUE(local_array.ok()) << local_array.error();
    EXPECT_EQ(std::get<LocalLaunch>(*local_array).working_dir, "C:\\");
    EXPECT_EQ(std::get<LocalLaunch>(*local_array).launch_args, "-w 1");
    EXPECT_EQ(launch_kind_name(*local_array), "local");
}

TEST(LaunchPayload, DecodingErrors) {
    // The tag isn't counted in the lengths reported for a tagged array: `["steam"]` has length 0
    // and `["uri","a:b","extra"]` has length 2. The u32 cases stand just outside the range, at -1
    // and 4294967296 (2^32), and 5.0 is refused although it is a whole number.
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"steam_app_id":570})", "missing field `kind`"},
        {R"({"kind":"Steam","steam_app_id":570})", "unknown variant `Steam`, expected one of `steam`, `uri`, `local`"},
        {R"({"kind":"epic"})", "unknown variant `epic`, expected one of `steam`, `uri`, `local`"},
        {R"({"kind":3})", "invalid type: integer `3`, expected variant identifier"},
        {R"([null,570])", "invalid type: null, expected variant identifier"},
        {R"({"kind":"steam"})", "missing field `steam_app_id`"},
        {R"({"kind":"steam","steam_app_id":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"kind":"steam","steam_app_id":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"kind":"steam","steam_app_id":"570"})", "invalid type: string, expected u32"},
        {R"({"kind":"steam","steam_app_id":5.0})", "invalid type: floating point `5.0`, expected u32"},
        {R"({"kind":"uri"})", "missing field `uri`"},
        {R"({"kind":"uri","uri":null})", "invalid type: null, expected a string"},
        {R"({"kind":"local","working_dir":"C:\\"})", "missing field `executable_path`"},
        {R"({"kind":"local","executable_path":"a.exe","launch_args":5})", "invalid type: integer `5`, expected a string"},
        {R"([])", "invalid length 0, expected internally tagged enum LaunchPayload"},
        {R"(["steam"])", "invalid length 0, expected struct variant LaunchPayload::Steam with 1 element"},
        {R"(["uri","a:b","extra"])", "invalid length 2, expected 1 element in sequence"},
        // The members are read before the array's length is checked.
        {R"(["steam","570","extra"])", "invalid type: string, expected u32"},
        {R"(["local","a.exe",null,5,"extra"])", "invalid type: integer `5`, expected a string"},
        {R"(["local","a.exe",null,null,"extra"])", "invalid length 4, expected 3 elements in sequence"},
        {R"(["local"])", "invalid length 0, expected struct variant LaunchPayload::Local with 3 elements"},
        {R"("steam")", "invalid type: string, expected internally tagged enum LaunchPayload"},
        {R"(7)", "invalid type: integer `7`, expected internally tagged enum LaunchPayload"},
    };
    for (const Case& c : cases) {
        auto r = decode_launch_payload(Json::parse(c.json));
        // A payload that decodes ends the test here, before error() is read from a successful
        // result.
        ASSERT_FALSE(r.ok()) << c.json;
        EXPECT_EQ(r.error(), c.error) << c.json;
    }
}

TEST(LaunchResult, PidOrNull) {
    EXPECT_EQ(support::dump_json(to_json(LaunchResult{4242})), R"({"pid":4242})");
    // Without a pid the key is still written, with null as its value.
    EXPECT_EQ(support::dump_json(to_json(LaunchResult{})), R"({"pid":null})");
}

}  // namespace
}  // namespace quillmar::commands::launch
