#include <gtest/gtest.h>

#include "commands/platform/signin_requests.hpp"
#include "common/loopback_server.hpp"

namespace quillmar::commands::platform_commands {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

constexpr const char* kStartReply = R"({"url":"https://steamcommunity.com/openid/login?x=1"})";

std::string expected_request(const LoopbackServer& server, const std::string& token) {
    return "GET /steam/openid/start HTTP/1.1\r\nHost: " + server.host_header() + "\r\nAuthorization: Bearer " + token +
           "\r\nAccept: application/json\r\n\r\n";
}

TEST(SteamStartUrl, SendsExactlyTheBearerAndAcceptHeaders) {
    LoopbackServer server({LoopbackServer::reply(200, kStartReply)});
    auto url = request_steam_openid_start_url(server.base_url(), " \u3000tok.en-1 \n", 5s);
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(*url, "https://steamcommunity.com/openid/login?x=1");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], expected_request(server, "tok.en-1"));
}

TEST(SteamStartUrl, ApiBaseIsTrimmedOrRefused) {
    LoopbackServer server({LoopbackServer::reply(200, kStartReply)});
    const std::string base = server.base_url();
    struct Case {
        std::string base;
        const char* error;  // null: the request goes to /steam/openid/start
    } cases[] = {
        {base, nullptr},
        {"  " + base + "/ \t", nullptr},
        {"\u00a0" + base + "///", nullptr},
        {"", "API base URL is empty."},
        {"   ", "API base URL is empty."},
        {"///", "API base URL is empty."},
        {" / ", "API base URL is empty."},
        {"HTTP://127.0.0.1:1", "Invalid API base URL."},
        {"Https://example.com", "Invalid API base URL."},
        {"ftp://127.0.0.1", "Invalid API base URL."},
        {"127.0.0.1:8080", "Invalid API base URL."},
    };
    int sent = 0;
    for (const auto& c : cases) {
        auto url = request_steam_openid_start_url(c.base, "token", 5s);
        if (c.error) {
            ASSERT_FALSE(url.ok()) << c.base;
            EXPECT_EQ(url.error(), c.error) << c.base;
        } else {
            ASSERT_TRUE(url.ok()) << c.base << ": " << url.error();
            ++sent;
            EXPECT_EQ(server.requests().back(), expected_request(server, "token")) << c.base;
        }
    }
    EXPECT_EQ(server.connections(), sent);
}

TEST(SteamStartUrl, BlankTokenSendsNothing) {
    LoopbackServer server({LoopbackServer::reply(200, kStartReply)});
    for (const char* token : {"", "   ", "\t\u2003\n"}) {
        auto url = request_steam_openid_start_url(server.base_url(), token, 5s);
        ASSERT_FALSE(url.ok());
        EXPECT_EQ(url.error(), "Not signed in. Sign in to Quillmar again.");
    }
    EXPECT_EQ(server.connections(), 0);
}

TEST(SteamStartUrl, PlainHttpOnlyToThisMachine) {
    const std::string refused =
        "Refusing to send the access token over plain HTTP to a non-local host. Use an https API base URL.";
    // Hosts that would carry the token in the clear across a network are refused before any
    // connection; loopback hosts get as far as connecting (nothing listens on port 1).
    struct Case {
        const char* base;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:1", true},
        {"http://127.9.8.7:1", true},
        {"http://localhost:1", true},
        {"http://LOCALHOST:1", true},
        {"http://[::1]:1", true},
        {"http://127.1:1", true},
        {"http://127.0.0.1.:1", false},
        {"http://1127.0.0.1:1", false},
        {"http://10.0.0.1:1", false},
        {"http://192.168.1.1", false},
        {"http://api.quillmar.invalid", false},
        {"http://127.0.0.1.quillmar.invalid", false},
        {"http://localhost.quillmar.invalid", false},
        {"http://127.0.0.1@api.quillmar.invalid", false},
        {"http://128.0.0.1:1", false},
    };
    for (const auto& c : cases) {
        auto url = request_steam_openid_start_url(c.base, "secret-token", 2s);
        ASSERT_FALSE(url.ok()) << c.base;
        if (c.allowed) {
            EXPECT_TRUE(url.error().starts_with("Could not reach API: ")) << c.base << ": " << url.error();
        } else {
            EXPECT_EQ(url.error(), refused) << c.base;
        }
    }
}

TEST(SteamStartUrl, Status399IsDecodedAnd400IsAnApiError) {
    LoopbackServer server({LoopbackServer::reply(399, kStartReply), LoopbackServer::reply(400, kStartReply),
                           LoopbackServer::reply(302, kStartReply, "Location: http://127.0.0.1:1/\r\n")});
    auto ok = request_steam_openid_start_url(server.base_url(), "t", 5s);
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(*ok, "https://steamcommunity.com/openid/login?x=1");
    auto failed = request_steam_openid_start_url(server.base_url(), "t", 5s);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), std::string("API 400: ") + kStartReply);
    auto redirect = request_steam_openid_start_url(server.base_url(), "t", 5s);
    ASSERT_TRUE(redirect.ok()) << redirect.error();  // not followed: the 302's own body is decoded
    EXPECT_EQ(server.connections(), 3);
}

TEST(SteamStartUrl, ReplyDecoding) {
    struct Case {
        std::string body;
        std::string result;  // the URL, or the error text
        bool ok;
    } cases[] = {
        {R"({"url":"  https://s.example/login \n","other":1})", "https://s.example/login", true},
        {R"({"url":"https://"})", "https://", true},
        {R"({"url":"http://s.example/login"})", "API returned a non-HTTPS Steam login URL.", false},
        {R"({"url":"HTTPS://s.example/login"})", "API returned a non-HTTPS Steam login URL.", false},
        {R"({"url":" \u00a0 "})", "API returned an empty Steam login URL.", false},
        {R"({"url":""})", "API returned an empty Steam login URL.", false},
        {R"({"link":"https://s.example"})", "Invalid API response: missing field `url`", false},
        {R"({"url":5})", "Invalid API response: invalid type: number, expected a string for `url`", false},
        {R"({"url":"https://a","url":"https://b"})", "Invalid API response: duplicate field `url`", false},
        {R"(["https://s.example"])",
         "Invalid API response: invalid type: array, expected an object with a text member `url`", false},
    };
    for (const auto& c : cases) {
        LoopbackServer server({LoopbackServer::reply(200, c.body)});
        auto url = request_steam_openid_start_url(server.base_url(), "t", 5s);
        ASSERT_EQ(url.ok(), c.ok) << c.body << ": " << (url.ok() ? *url : url.error());
        EXPECT_EQ(url.ok() ? *url : url.error(), c.result) << c.body;
    }
    for (const char* body : {"", "not json", "{\"url\":"}) {
        LoopbackServer server({LoopbackServer::reply(200, body)});
        auto url = request_steam_openid_start_url(server.base_url(), "t", 5s);
        ASSERT_FALSE(url.ok()) << body;
        EXPECT_TRUE(url.error().starts_with("Invalid API response: ")) << url.error();
    }
}

TEST(SteamStartUrl, StallsEndInTheirOwnErrors) {
    LoopbackServer before_status({{{"", 3s}}});
    auto sent = request_steam_openid_start_url(before_status.base_url(), "t", 300ms);
    ASSERT_FALSE(sent.ok());
    EXPECT_TRUE(sent.error().starts_with("Could not reach API: error sending request: ")) << sent.error();

    LoopbackServer mid_body({{{LoopbackServer::head(200, 200) + R"({"url":"https://)", 10s}}});
    auto read = request_steam_openid_start_url(mid_body.base_url(), "t", 1s);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().starts_with("error reading response body: ")) << read.error();

    LoopbackServer error_mid_body({{{LoopbackServer::head(500, 200) + "{", 10s}}});
    auto read_error = request_steam_openid_start_url(error_mid_body.base_url(), "t", 1s);
    ASSERT_FALSE(read_error.ok());
    EXPECT_TRUE(read_error.error().starts_with("error reading response body: ")) << read_error.error();
}

TEST(SteamStartUrl, NoServerIsCouldNotReachApi) {
    int port = 0;
    {
        LoopbackServer gone({});
        port = gone.port();
    }
    auto url = request_steam_openid_start_url("http://127.0.0.1:" + std::to_string(port), "t", 2s);
    ASSERT_FALSE(url.ok());
    EXPECT_TRUE(url.error().starts_with("Could not reach API: error sending request: ")) << url.error();
}

TEST(SteamStartUrl, TokenCannotInjectHeaders) {
    LoopbackServer server({LoopbackServer::reply(200, kStartReply)});
    auto url = request_steam_openid_start_url(server.base_url(), "abc\r\nX-Injected: 1", 2s);
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(url.error(), "Could not reach API: invalid HTTP header value for Authorization");
    EXPECT_EQ(server.connections(), 0);
}

}  // namespace
}  // namespace quillmar::commands::platform_commands
