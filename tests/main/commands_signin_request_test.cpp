// The sign-in request commands as the dispatcher calls them: their arguments are read before
// any request, and the replies are the requests' results.
#include <gtest/gtest.h>

#include "commands/platform/signin_requests.hpp"
#include "common/loopback_server.hpp"
#include "main/dispatch.hpp"

namespace quillmar::main_app {
namespace {

namespace signin = commands::platform_commands;
using namespace std::chrono_literals;
using testing::LoopbackServer;

// An Epic exchange reply: no "url" member, so the Steam command's reply check refuses it.
constexpr const char* kSuccess = R"({"account_id":"acc-1","refresh_token":"rt-1","display_name":"Player One"})";

// One call of a table command, as the dispatcher makes it.
CommandResult call(std::string_view name, const Json& body) {
    // Looks in the program's own command table, so a command that is not registered there fails
    // these tests.
    const CommandEntry* entry = find_command(name);
    if (!entry) return err("no command " + std::string(name));
    return run_command(*entry, {name, &body}, CommandContext{});
}

// Covers a missing key, a null and a wrong type. The bases given could not serve a request, and
// the error must name the argument instead of a connection problem.
TEST(SigninCommands, ArgumentsAreReadBeforeAnythingRuns) {
    struct Case {
        const char* command;
        Json body;
        const char* key;
    } cases[] = {
        {"fetch_steam_openid_start_url", Json{{"accessToken", "t"}}, "apiBase"},
        {"fetch_steam_openid_start_url", Json{{"apiBase", "http://127.0.0.1:1"}}, "accessToken"},
        {"fetch_steam_openid_start_url", Json{{"apiBase", "x"}, {"accessToken", nullptr}}, "accessToken"},
        {"exchange_epic_authorization_code", Json::object(), "code"},
        {"exchange_epic_authorization_code", Json{{"code", 5}}, "code"},
    };
    for (const auto& c : cases) {
        auto reply = call(c.command, c.body);
        ASSERT_FALSE(reply.ok()) << c.command;
        // The backquotes matter: the bare word code also occurs inside the name
        // exchange_epic_authorization_code, so an unquoted search would match by accident.
        EXPECT_NE(reply.error().find(std::string("`") + c.key + "`"), std::string::npos) << reply.error();
        EXPECT_NE(reply.error().find(c.command), std::string::npos) << reply.error();
    }
}

TEST(SigninCommands, SteamCommandRepliesWithTheUrl) {
    // The replies are handed out in order, one for each request. The blank token must use up none:
    // if it did, the next call would receive the url and the missing field check would fail.
    LoopbackServer server({LoopbackServer::reply(200, kSuccess), LoopbackServer::reply(200, R"({"url":"https://s/x"})")});
    const Json blank{{"apiBase", server.base_url()}, {"accessToken", " "}};
    auto refused = call("fetch_steam_openid_start_url", blank);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Not signed in. Sign in to Quillmar again.");
    const Json args{{"apiBase", server.base_url()}, {"accessToken", "tok"}};
    auto missing = call("fetch_steam_openid_start_url", args);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Invalid API response: missing field `url`");
    auto reply = call("fetch_steam_openid_start_url", args);
    ASSERT_TRUE(reply.ok()) << reply.error();
    // The reply is a bare JSON string, so the quotes belong to the expected text.
    EXPECT_EQ(support::dump_json(*reply), R"("https://s/x")");
}

TEST(SigninCommands, EpicCommandUsesTheBuildCredentials) {
    // A blank code is refused ahead of the credentials check, so this part gives the same answer
    // in every build.
    auto empty = call("exchange_epic_authorization_code", Json{{"code", "  "}});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "Empty authorization code.");
    const signin::EpicTokenEndpoint built = signin::epic_token_endpoint_from_build();
    EXPECT_TRUE(built.base.starts_with("https://")) << built.base;
    EXPECT_EQ(built.timeout, 30s);
    // With both credentials present the next call would go out to the real endpoint, so the test
    // stops here. If either one is empty, the refusal below is expected.
    if (!built.client_secret.empty() && !built.client_id.empty()) GTEST_SKIP() << "this build carries Epic credentials";
    auto reply = call("exchange_epic_authorization_code", Json{{"code", "abc"}});
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(),
              "Epic sign-in is not available in this build: the Epic client credentials are not configured.");
}

}  // namespace
}  // namespace quillmar::main_app
