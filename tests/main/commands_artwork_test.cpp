// cache_game_artwork as the dispatcher calls it: the argument "input" decoded, the reply's shape
// and the records of the call.
#include <gtest/gtest.h>

#include "common/art_server.hpp"
#include "common/log_records.hpp"
#include "common/test_home.hpp"
#include "main/dispatch.hpp"

namespace quillmar::main_app {
namespace {

namespace fs = std::filesystem;

// Runs the table entry through run_command, without going through dispatch_invoke. No body becomes
// a null pointer, which stands for a call that carried bytes; otherwise the pointer leads into the
// caller's `body`, which outlives the run. The context is empty, as the command succeeds without
// managed state.
CommandResult call(const std::optional<Json>& body) {
    const CommandEntry* entry = find_command("cache_game_artwork");
    if (!entry) return err("the command is not in the table");
    CommandArgs args{"cache_game_artwork", body ? &*body : nullptr};
    return run_command(*entry, args, CommandContext{});
}

TEST(ArtworkCommand, DecodesTheInputRecord) {
    testing::TestHome home;
    testing::FreshState fresh;
    const std::string prefix = "invalid args `input` for command `cache_game_artwork`: ";
    // A row without `error` must succeed. The array rows are read by position: ["a", null] gives
    // the first two fields and leaves out the third, while four elements are more than the
    // record's three. Unknown members such as `extra` are passed over, and null is taken for the
    // two URLs but not for gameId.
    struct Case {
        std::optional<Json> body;  // none: the call carried bytes
        std::optional<std::string> error;
    } cases[] = {
        {Json{{"input", {{"gameId", "a"}}}}, std::nullopt},
        {Json{{"input", {{"gameId", "a"}, {"coverUrl", nullptr}, {"headerUrl", nullptr}, {"extra", 5}}}}, std::nullopt},
        {Json{{"input", Json::array({"a", nullptr})}}, std::nullopt},
        {Json{{"input", Json::object()}}, prefix + "missing field `gameId`"},
        {Json{{"input", {{"gameId", nullptr}}}}, prefix + "field `gameId`: invalid type: null, expected a string"},
        {Json{{"input", {{"gameId", "a"}, {"coverUrl", 7}}}}, prefix + "field `coverUrl`: invalid type: integer `7`, expected a string"},
        {Json{{"input", "a"}}, prefix + "invalid type: string, expected struct CacheGameArtworkInput"},
        {Json{{"input", nullptr}}, prefix + "invalid type: null, expected struct CacheGameArtworkInput"},
        {Json{{"input", Json::array({"a", nullptr, nullptr, nullptr})}}, prefix + "invalid length 4, expected at most 3 elements"},
        {Json{{"gameId", "a"}}, prefix + "command cache_game_artwork missing required key input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body ? c.body->dump() : "bytes");
        CommandResult r = call(c.body);
        if (c.error) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), *c.error);
        } else {
            EXPECT_TRUE(r.ok()) << r.error();
        }
    }
    // Here the prefix alone is checked, which leaves the reader's wording for bytes open.
    CommandResult bytes = call(std::nullopt);
    ASSERT_FALSE(bytes.ok());
    EXPECT_TRUE(bytes.error().starts_with(prefix)) << bytes.error();
}

TEST(ArtworkCommand, RepliesWithBothPathsInOrder) {
    testing::TestHome home;
    testing::FreshState fresh;
    testing::ArtServer server;
    server.route("/c.jpg", testing::ArtServer::image("c"));
    // The input puts headerUrl first, yet the reply starts with coverPath; comparing the dumped
    // text pins that order. " 570 " is trimmed before it names the folder, and the ftp address
    // gives a null headerPath rather than failing the call, so the cover is still delivered.
    CommandResult r = call(Json{{"input", {{"headerUrl", "ftp://x/h.jpg"}, {"gameId", " 570 "}, {"coverUrl", server.url("/c.jpg")}}}});
    ASSERT_TRUE(r.ok()) << r.error();
    const std::string cover = (home.artwork() / "570" / "cover.jpg").string();
    EXPECT_EQ(r->dump(), R"({"coverPath":")" + cover + R"(","headerPath":null})");

    // As a folder name, ".." would lead out of the artwork folder, so it is refused as an
    // identifier.
    CommandResult bad = call(Json{{"input", {{"gameId", ".."}}}});
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Invalid game identifier.");
}

TEST(ArtworkCommand, TheCallIsRecordedAndLogged) {
    testing::TestHome home;
    testing::FreshState fresh;
    ASSERT_EQ(testing::start_diagnostics(), "");
    testing::LogRecordsSince log({"shell.ipc"});
    // Whatever was logged up to here stays out of the comparison.
    log.mark();
    ASSERT_TRUE(call(Json{{"input", {{"gameId", "g"}}}}).ok());
    ASSERT_FALSE(call(Json{{"input", {{"gameId", "a/b"}}}}).ok());
    const Json cmd = {{"cmd", "cache_game_artwork"}};
    EXPECT_EQ(log.summaries(/*drop_duration=*/true),
              (std::vector<Json>{Json::array({"invoke_ok", "DEBUG", "", cmd}),
                                 Json::array({"invoke_failed", "ERROR", "QM-SHELL-IPC-001",
                                              {{"cmd", "cache_game_artwork"}, {"message", "Invalid game identifier."}}})}));
    // Records and breadcrumb alike are written from run_command on down, as `call` does not pass
    // through dispatch_invoke.
    EXPECT_EQ(diagnostics::current_last_invoke(), "cache_game_artwork");
}

}  // namespace
}  // namespace quillmar::main_app
