/*
 * Runs request_epic_token against a loopback server that answers from a script, and checks the
 * request bytes, the refusals made before connecting, the choice of error text, the parsing of
 * replies and the handling of stalls. Exchange makes the call and gathers the log records written
 * on the way, so a test can judge the result and the logging together. The closing test covers the
 * JSON form of a successful result.
 */
#include <gtest/gtest.h>

#include "epic_test_client.hpp"
#include "support/base64.hpp"

namespace quillmar::commands::platform_commands {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

constexpr const char* kSuccess = R"({"account_id":"acc-1","refresh_token":"rt-1","display_name":"Player One"})";

// Owns copies of the text, because the writer is handed string views that need not outlive its
// call. The fields are filled by position in Exchange::run, so their order has to match the braces
// there.
struct Record {
    std::string level, module, event;
    std::optional<std::string> code;
    std::optional<Json> context;
    std::optional<std::string> stack;
};

// Runs the exchange against `server`, keeping the records it writes.
struct Exchange {
    // Accumulates over repeated runs of one Exchange, which lets a test make several calls and
    // check once at the end that none wrote a record.
    std::vector<Record> records;
    Result<EpicExchangeResult> run(const LoopbackServer& server, std::string_view code,
                                   std::chrono::milliseconds timeout = 5s) {
        return request_epic_token(code, test_epic_endpoint(server, timeout),
                                  [this](std::string_view level, std::string_view module, std::string_view event,
                                         std::optional<std::string> code, std::optional<Json> context,
                                         std::optional<std::string> stack) {
                                      // Here code is the record's error code; it hides the
                                      // authorization code that run takes under the same name.
                                      records.push_back({std::string(level), std::string(module), std::string(event),
                                                         std::move(code), std::move(context), std::move(stack)});
                                      return err("writer down");  // a failing writer changes nothing
                                  });
    }
};

TEST(EpicToken, SendsExactHeadersAndFormBody) {
    LoopbackServer server({LoopbackServer::reply(200, kSuccess)});
    Exchange ex;
    // The space, no-break space and tab around the code are trimmed before encoding. What remains,
    // "a b+~*", becomes "a+b%2B%7E*": a space turns into a plus, a real plus and the tilde are
    // escaped, and the asterisk stays.
    auto r = ex.run(server, " \u00a0a b+~*\t");
    ASSERT_TRUE(r.ok()) << r.error();
    const std::string body = "grant_type=authorization_code&code=a+b%2B%7E*&token_type=eg1";
    const std::string basic = support::base64_encode(std::string(kClientId) + ":" + kClientSecret);
    // Pins the encoding to a literal. Without it, a mistake in base64_encode could appear on both
    // sides of the request comparison and cancel out.
    ASSERT_EQ(basic, "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY6ZmVkY2JhOTg3NjU0MzIxMGZlZGNiYTk4NzY1NDMyMTA=");
    // The request is compared as one string, so the order of the headers and any additional header
    // matter, not just their values.
    EXPECT_EQ(server.requests().at(0),
              "POST /account/api/oauth/token HTTP/1.1\r\nHost: " + server.host_header() +
                  "\r\nContent-Type: application/x-www-form-urlencoded\r\nAuthorization: Basic " + basic +
                  "\r\nUser-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                  "Chrome/131.0.0.0 Safari/537.36\r\nAccept: application/json\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_TRUE(ex.records.empty());
}

TEST(EpicToken, RefusedBeforeAnyTraffic) {
    // A good reply is ready, so a request that slipped through would show up as a success and as a
    // connection.
    LoopbackServer server({LoopbackServer::reply(200, kSuccess)});
    Exchange ex;
    for (const char* code : {"", "  ", "\u3000\n"}) {
        auto r = ex.run(server, code);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Empty authorization code.");
    }
    const std::string unconfigured =
        "Epic sign-in is not available in this build: the Epic client credentials are not configured.";
    // One missing half of the credentials is enough to refuse, and a secret of blanks counts as
    // missing. The calls bypass Exchange because each needs an endpoint of its own.
    for (auto [id, secret] : {std::pair{kClientId, ""}, std::pair{"", kClientSecret}, std::pair{kClientId, "  "}}) {
        auto r = request_epic_token("code", {.base = server.base_url(), .client_id = id, .client_secret = secret});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), unconfigured);
    }
    // Comes after both loops, so it covers all six refusals.
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(ex.records.empty());
}

TEST(EpicToken, ErrorStatusLogsItsNumberThenPicksTheMessage) {
    // These two sit on either side of the length limit for showing a body. The 499-byte one is
    // shown even with padding that makes it 502 bytes on the wire, so the limit applies after
    // trimming; 500 bytes give the fallback text.
    const std::string body499(499, 'e');
    const std::string body500(500, 'e');
    const char* fallback = "Could not exchange Epic authorization code for a token.";
    // errorMessage and error_description each win over error, and a member that is not a string is
    // passed over: a description of 5 gives way to "invalid_grant". A chosen member keeps its
    // spaces, whereas a body used as the message is trimmed. With no usable member the body itself
    // is the message, unless it is blank or too long.
    struct Case {
        int status;
        std::string body;
        std::string error;
    } cases[] = {
        {400, R"({"errorMessage":"Sorry, code expired","error":"invalid_grant"})", "Sorry, code expired"},
        {400, R"({"error_description":5,"error":"invalid_grant"})", "invalid_grant"},
        {400, R"({"error_description":"  desc  ","error":"e"})", "  desc  "},
        {401, R"({"errorMessage":null,"error_description":["x"],"error":{}})",
         R"({"errorMessage":null,"error_description":["x"],"error":{}})"},
        {403, R"(["errorMessage"])", R"(["errorMessage"])"},
        {500, "  " + body499 + "\n", body499},
        {500, body500, fallback},
        {502, "", fallback},
        {503, " \r\n ", fallback},
        {400, "  plain words  ", "plain words"},
    };
    for (const auto& c : cases) {
        // A new server and Exchange for each row keep the record count below to this row's single
        // request.
        LoopbackServer server({LoopbackServer::reply(c.status, c.body)});
        Exchange ex;
        auto r = ex.run(server, "code");
        ASSERT_FALSE(r.ok()) << c.body;
        EXPECT_EQ(r.error(), c.error) << c.body;
        ASSERT_EQ(ex.records.size(), 1u) << c.body;
        const Record& rec = ex.records[0];
        EXPECT_EQ(rec.level, "ERROR");
        EXPECT_EQ(rec.module, "shell.oauth");
        EXPECT_EQ(rec.event, "epic_exchange_http_error");
        EXPECT_EQ(rec.code, "QM-SHELL-OAUTH-004");
        // The context is compared whole, so it may hold the status and nothing else, neither the
        // reply's body nor the message chosen from it.
        EXPECT_EQ(rec.context, (Json{{"status", c.status}}));
        EXPECT_FALSE(rec.stack);
    }
}

TEST(EpicToken, SuccessReplyShapes) {
    // The snake_case name is preferred and the camelCase one is used when the first is not a
    // string: account_id 7 falls back to "a3", while "r3" beats "other". Values are taken as they
    // are, so "" and " a " are accepted.
    struct Case {
        const char* body;
        const char* account;
        const char* refresh;
        // Optional so that a missing or null display name can be told from an empty one; neither
        // is an error.
        std::optional<std::string> display;
    } cases[] = {
        {kSuccess, "acc-1", "rt-1", "Player One"},
        {R"({"accountId":"a2","refreshToken":"r2","displayName":"P2"})", "a2", "r2", "P2"},
        {R"({"account_id":7,"accountId":"a3","refresh_token":"r3","refreshToken":"other"})", "a3", "r3", std::nullopt},
        {R"({"account_id":"","refresh_token":"","display_name":""})", "", "", ""},
        {R"({"account_id":" a ","refresh_token":"r","display_name":5,"displayName":"camel"})", " a ", "r", "camel"},
        {R"({"account_id":"a","refresh_token":"r","display_name":null,"access_token":"ignored"})", "a", "r", std::nullopt},
    };
    for (const auto& c : cases) {
        LoopbackServer server({LoopbackServer::reply(200, c.body)});
        Exchange ex;
        auto r = ex.run(server, "code");
        ASSERT_TRUE(r.ok()) << c.body << ": " << r.error();
        EXPECT_EQ(r->account_id, c.account) << c.body;
        EXPECT_EQ(r->refresh_token, c.refresh) << c.body;
        EXPECT_EQ(r->display_name, c.display) << c.body;
        EXPECT_TRUE(ex.records.empty());
    }
}

TEST(EpicToken, SuccessStatusWithUnusableReply) {
    // Valid JSON of the wrong shape is reported as a missing member, account_id first when both
    // are absent; text that does not parse gets the "Invalid" prefix. Status 399 with {} gets the
    // missing-member text too, so it is handled as a success status, not as an HTTP error.
    struct Case {
        int status;
        const char* body;
        const char* error;  // null: starts with "Invalid Epic response: "
    } cases[] = {
        {200, R"({"refresh_token":"r"})", "Brak account_id w odpowiedzi Epic."},
        {200, R"({"account_id":"a"})", "Brak refresh_token w odpowiedzi Epic."},
        {200, R"({"account_id":"a","refresh_token":1,"refreshToken":null})", "Brak refresh_token w odpowiedzi Epic."},
        {200, R"(["account_id","a"])", "Brak account_id w odpowiedzi Epic."},
        {200, R"("text")", "Brak account_id w odpowiedzi Epic."},
        {399, R"({})", "Brak account_id w odpowiedzi Epic."},
        {200, "", nullptr},
        {200, "<html>", nullptr},
    };
    for (const auto& c : cases) {
        LoopbackServer server({LoopbackServer::reply(c.status, c.body)});
        Exchange ex;
        auto r = ex.run(server, "code");
        ASSERT_FALSE(r.ok()) << c.body;
        if (c.error) {
            EXPECT_EQ(r.error(), c.error) << c.body;
        } else {
            // Only the prefix is compared, as the rest is the parser's own wording.
            EXPECT_TRUE(r.error().starts_with("Invalid Epic response: ")) << r.error();
        }
        EXPECT_TRUE(ex.records.empty()) << c.body;
    }
}

TEST(EpicToken, StallsPassOnTheClientText) {
    // Nothing is sent for 3 s, ten times what the client is allowed, so the failure comes before
    // any status and is worded as a sending error.
    LoopbackServer before_status({{{"", 3s}}});
    Exchange ex;
    auto sent = ex.run(before_status, "code", 300ms);
    ASSERT_FALSE(sent.ok());
    EXPECT_TRUE(sent.error().starts_with("error sending request: ")) << sent.error();

    // The status and the start of a body arrive, then the server stalls well past the 1 s limit,
    // which moves the failure to the reading stage and changes the prefix.
    LoopbackServer mid_body({{{LoopbackServer::head(200, 300) + R"({"account_id":")", 10s}}});
    auto read = ex.run(mid_body, "code", 1s);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().starts_with("error reading response body: ")) << read.error();

    // The status arrived before the body broke off, but the body was never read: no record.
    LoopbackServer error_mid_body({{{LoopbackServer::head(400, 300) + "{", 10s}}});
    auto read_error = ex.run(error_mid_body, "code", 1s);
    ASSERT_FALSE(read_error.ok());
    EXPECT_TRUE(read_error.error().starts_with("error reading response body: ")) << read_error.error();
    EXPECT_TRUE(ex.records.empty());
}

TEST(EpicToken, RecordsCarryNoCredentialsOrTokens) {
    LoopbackServer server({LoopbackServer::reply(400, R"({"errorMessage":"bad"})")});
    Exchange ex;
    (void)ex.run(server, "the-auth-code");
    ASSERT_EQ(ex.records.size(), 1u);
    // Searching the context is enough here: the record's other fields are compared with fixed text
    // in ErrorStatusLogsItsNumberThenPicksTheMessage.
    const std::string written = ex.records[0].context->dump();
    for (const std::string& secret : {std::string(kClientSecret), std::string(kClientId), std::string("Basic"),
                                      support::base64_encode(std::string(kClientId) + ":" + kClientSecret),
                                      std::string("the-auth-code")}) {
        EXPECT_EQ(written.find(secret), std::string::npos) << secret;
    }
}

TEST(EpicExchangeReply, MembersInOrderWithNullDisplayName) {
    // A missing name is written as null instead of being left out, so the key is present either
    // way. Comparing text rather than parsed JSON also fixes the member order.
    EXPECT_EQ(support::dump_json(to_json({"a", "r", std::nullopt})),
              R"({"accountId":"a","refreshToken":"r","displayName":null})");
    EXPECT_EQ(support::dump_json(to_json({"a", "r", "Zo\xc5\x82"})),
              "{\"accountId\":\"a\",\"refreshToken\":\"r\",\"displayName\":\"Zo\xc5\x82\"}");
}

}  // namespace
}  // namespace quillmar::commands::platform_commands
