/*
 * Runs the sign-in requests inside the command wrappers and then reads what they logged, both as
 * parsed records and as the raw bytes of the log files. It checks the order of the records and
 * that credentials, codes and tokens stay out of the files even when the caller's error text
 * contains one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "epic_test_client.hpp"
#include "diagnostics/instrument.hpp"
#include "common/logging_test.hpp"
#include "common/loopback_server.hpp"
#include "main/dispatch.hpp"
#include "support/base64.hpp"

namespace quillmar::commands::platform_commands {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// Travels by two routes, as a command argument and inside the server's error reply, and must reach
// the log by neither.
constexpr const char* kAccessToken = "tok-9f8e7d6c5b4a";

// What reaches the real log files, in the test's own home.
class SigninLog : public testing::LoggingTest {
protected:
    // Every byte of every log file.
    static std::string all_log_text() {
        // Reads the whole folder instead of one known file, so a secret is found whichever log it
        // landed in.
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(*diagnostics::resolve_logs_dir())) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            text += s.str();
        }
        return text;
    }
};

TEST_F(SigninLog, EpicErrorStatusRecordComesBeforeTheFailure) {
    LoopbackServer server({LoopbackServer::reply(400, R"({"errorMessage":"Sorry, the code is invalid."})")});
    const EpicTokenEndpoint endpoint = test_epic_endpoint(server);
    // No writer is passed to request_epic_token, so its record goes to the real log. It is written
    // while the request is still running, hence ahead of the wrapper's invoke_failed, which needs
    // the result.
    auto r = diagnostics::instrument_command<EpicExchangeResult>(
        "exchange_epic_authorization_code", [&] { return request_epic_token("auth-code-1234", endpoint); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Sorry, the code is invalid.");

    auto records = log_.added();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["level"], "ERROR");
    EXPECT_EQ(records[0]["module"], "shell.oauth");
    EXPECT_EQ(records[0]["event"], "epic_exchange_http_error");
    EXPECT_EQ(records[0]["error_code"], "QM-SHELL-OAUTH-004");
    EXPECT_EQ(records[0]["context"], (Json{{"status", 400}}));
    EXPECT_FALSE(records[0].contains("stack"));
    EXPECT_EQ(records[1]["event"], "invoke_failed");
    EXPECT_EQ(records[1]["context"]["message"], "Sorry, the code is invalid.");

    const std::string logs = all_log_text();
    // Searches the raw text because the checks above look at chosen fields only.
    for (const std::string& secret : {std::string(kClientSecret), std::string("Basic "), std::string("auth-code-1234"),
                                      support::base64_encode(std::string(kClientId) + ":" + kClientSecret)}) {
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
    }
}

TEST_F(SigninLog, SteamCommandLogsOutcomeWithoutTheToken) {
    // The replies are used in order, 200 and then 401, so the successful run has to come before
    // the failing one.
    LoopbackServer server({LoopbackServer::reply(200, R"({"url":"https://s.example/login"})"),
                           LoopbackServer::reply(401, std::string(R"({"message":"Bearer )") + kAccessToken + R"( was rejected"})")});
    const main_app::CommandEntry* entry = main_app::find_command("fetch_steam_openid_start_url");
    ASSERT_TRUE(entry);
    // Both runs are given a pointer to args, so it has to outlive them.
    const Json args{{"apiBase", server.base_url()}, {"accessToken", kAccessToken}};

    auto ok = main_app::run_command(*entry, {entry->name, &args}, {});
    ASSERT_TRUE(ok.ok());
    auto failed = main_app::run_command(*entry, {entry->name, &args}, {});
    ASSERT_FALSE(failed.ok());
    // The page gets the text as the API sent it; the log only its redacted form.
    EXPECT_EQ(failed.error(), std::string("API 401: Bearer ") + kAccessToken + " was rejected");

    auto records = log_.added();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["event"], "invoke_ok");
    EXPECT_EQ(records[0]["context"]["cmd"], "fetch_steam_openid_start_url");
    EXPECT_EQ(records[1]["event"], "invoke_failed");
    // Redaction replaces the token alone; the status and the surrounding words stay readable in
    // the log.
    EXPECT_EQ(records[1]["context"]["message"], "API 401: Bearer [REDACTED] was rejected");
    // The command is still named as the last one invoked after it has failed.
    EXPECT_EQ(diagnostics::current_last_invoke(), "fetch_steam_openid_start_url");
    EXPECT_EQ(all_log_text().find(kAccessToken), std::string::npos);
}

}  // namespace
}  // namespace quillmar::commands::platform_commands
