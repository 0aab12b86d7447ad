/*
 * Runs the HTTP client against small scripted servers on this machine and checks the exact bytes
 * sent as well as how replies and failures are reported. Each server is given a list of replies
 * and records the requests it receives, so a test can prove that something was not sent. Failures
 * come in two kinds: without a status the whole call fails, while a body that breaks off later
 * leaves a valid response with body_error set. The last tests cover streaming with a size limit,
 * how a URL is split, and when the proxy variables of the environment apply.
 */
#include "platform/http_client.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/loopback_server.hpp"
#include "common/test_home.hpp"

namespace quillmar::platform {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// The proxy setting is left at its default, which is off. The check in here is an EXPECT because
// ASSERT can only be used in functions that return nothing.
HttpClient client(std::chrono::milliseconds timeout = 5s, std::optional<std::string> user_agent = std::nullopt) {
    auto c = build_http_client({.total_timeout = timeout, .user_agent = std::move(user_agent)});
    EXPECT_TRUE(c.ok()) << c.error();
    return *c;
}

HttpRequest get(std::string url, std::vector<HttpHeader> headers = {}) {
    return {.method = HttpMethod::Get, .url = std::move(url), .headers = std::move(headers), .body = std::nullopt};
}

// The request is compared as a whole, so an extra, missing or reordered header fails the test.
// "Alpha" has an empty value and must still be sent: libcurl takes a plain "Alpha:" as an order to
// drop the header, so the client has to treat this case specially.
TEST(HttpClient, SendsHeadersInGivenOrderThenUserAgent) {
    LoopbackServer server({LoopbackServer::reply(200, "ok")});
    auto r = send_http_request(client(5s, "Agent/1"), get(server.base_url() + "/p?q=1", {{"Zeta", "1"}, {"Alpha", ""}, {"Accept", "x/y"}}));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "ok");
    EXPECT_FALSE(r->body_error);
    EXPECT_EQ(server.requests().at(0), "GET /p?q=1 HTTP/1.1\r\nHost: " + server.host_header() +
                                           "\r\nZeta: 1\r\nAlpha:\r\nAccept: x/y\r\nUser-Agent: Agent/1\r\n\r\n");
}

TEST(HttpClient, PostSendsBodyBytesWithoutExpectContinue) {
    LoopbackServer server({LoopbackServer::reply(201, "")});
    const std::string body(1'500'000, 'b');  // large enough that libcurl would otherwise ask first
    auto r = send_http_request(client(), {.method = HttpMethod::Post, .url = server.base_url() + "/t",
                                          .headers = {{"Content-Type", "text/plain"}}, .body = body});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->status, 201);
    const std::string raw = server.requests().at(0);
    // With no user agent given there is no User-Agent line at all, and the missing Expect line is
    // the point of the test.
    const std::string head = "POST /t HTTP/1.1\r\nHost: " + server.host_header() +
                             "\r\nAccept: */*\r\nContent-Type: text/plain\r\nContent-Length: 1500000\r\n\r\n";
    // The 4 added to the position takes in the blank line that ends the head.
    EXPECT_EQ(raw.substr(0, raw.find("\r\n\r\n") + 4), head);
    // Compared inside EXPECT_TRUE so that a failure prints only the length and not 1.5 million
    // characters.
    EXPECT_TRUE(raw.substr(head.size()) == body) << "body of " << raw.size() - head.size() << " bytes";
}

TEST(HttpClient, DoesNotFollowRedirects) {
    // The second reply is there so that a followed redirect would succeed and show up as status
    // 200 over a second connection, instead of failing for some other reason.
    LoopbackServer server({LoopbackServer::reply(302, "moved", "Location: /elsewhere\r\n"), LoopbackServer::reply(200, "followed")});
    auto r = send_http_request(client(), get(server.base_url() + "/start"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->status, 302);
    EXPECT_EQ(r->body, "moved");
    EXPECT_EQ(server.connections(), 1);
}

TEST(HttpClient, IgnoresProxyFromEnvironment) {
    // A proxy that would refuse the connection: reaching the server shows it was not used.
    testing::ScopedEnv http_proxy("http_proxy", "http://127.0.0.1:9"), all_proxy("ALL_PROXY", "http://127.0.0.1:9");
    LoopbackServer server({LoopbackServer::reply(200, "direct")});
    auto r = send_http_request(client(), get(server.base_url() + "/"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->body, "direct");
}

TEST(HttpClient, StallBeforeStatusIsASendFailure) {
    // A script step is a text and the time the server then waits. Here nothing is sent for 3 s, so
    // the client's 300 ms run out first.
    LoopbackServer server({{{"", 3s}}});
    auto r = send_http_request(client(300ms), get(server.base_url() + "/"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("error sending request: ")) << r.error();
    EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();
}

TEST(HttpClient, StallMidBodyIsABodyFailureAfterTheStatus) {
    // The head promises 100 bytes and only the 7 of "partial" arrive before the server goes quiet
    // for 10 s. The status is already known when the client gives up after 1 s, so the call
    // succeeds and the failure is kept with the body.
    LoopbackServer server({{{LoopbackServer::head(200, 100) + "partial", 10s}}});
    auto r = send_http_request(client(1s), get(server.base_url() + "/"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->status, 200);
    ASSERT_TRUE(r->body_error);
    EXPECT_TRUE(r->body_error->starts_with("error reading response body: ")) << *r->body_error;
    // response_text passes the transfer error on instead of returning the part that arrived, so a
    // caller can't mistake a torn body for a whole one.
    auto text = response_text(*r);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), *r->body_error);
}

TEST(HttpClient, BodyCutShortByTheServerIsABodyFailure) {
    // 50 bytes are announced, 5 are sent and the connection closes at once. The missing 45 must be
    // noticed from the length, without waiting for the timeout.
    LoopbackServer server({{{LoopbackServer::head(200, 50) + "short", 0ms}}});
    auto r = send_http_request(client(), get(server.base_url() + "/"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(r->body_error);
}

TEST(HttpClient, FailuresBeforeAnyReply) {
    int closed_port = 0;
    {
        LoopbackServer gone({});
        // The server is gone at the end of this block, which leaves a port number that was free a
        // moment ago and on which nobody listens.
        closed_port = gone.port();
    }
    LoopbackServer silent({LoopbackServer::Script{}});  // accepts, reads, closes without a word
    // The rows cover connections that fail, addresses or schemes that are refused, and headers
    // that can't be sent as given. A line break in a value would begin another header line, so the
    // request is refused as a whole. The last URL is built with its length of 19, because the bare
    // literal would end at the NUL and leave a valid address.
    struct Case {
        std::string url;
        std::vector<HttpHeader> headers;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(closed_port) + "/", {}},
        {silent.base_url() + "/", {}},
        {"not a url", {}},
        {"file:///etc/hostname", {}},
        {"ftp://127.0.0.1/", {}},
        {silent.base_url() + "/", {{"X", "a\r\nInjected: 1"}}},
        {silent.base_url() + "/", {{"Bad Name", "v"}}},
        {std::string("http://127.0.0.1/\0x", 19), {}},
    };
    for (const auto& c : cases) {
        auto r = send_http_request(client(), get(c.url, c.headers));
        EXPECT_FALSE(r.ok()) << c.url;
        if (!r.ok()) {
            EXPECT_FALSE(r.error().empty());
        }
    }
    // The one connection comes from the second row. The two rows with bad headers use the same
    // server and add none.
    EXPECT_EQ(silent.connections(), 1);  // the refused headers never reached the network
}

TEST(HttpClient, ResponseTextChecksUtf8) {
    // 0xff can't occur in UTF-8 at all. It stands after "o" and "k", so the error counts one bad
    // byte at index 2. In the second body c5 82 is a valid two-byte character.
    LoopbackServer server({LoopbackServer::reply(200, "ok\xff!"), LoopbackServer::reply(200, "z\xc5\x82oty")});
    auto bad = send_http_request(client(), get(server.base_url() + "/"));
    // The transfer itself succeeds: the encoding is checked only when the text is asked for.
    ASSERT_TRUE(bad.ok()) << bad.error();
    auto text = response_text(*bad);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), "error decoding response body: invalid utf-8 sequence of 1 bytes from index 2");
    auto good = send_http_request(client(), get(server.base_url() + "/"));
    ASSERT_TRUE(good.ok()) << good.error();
    EXPECT_EQ(response_text(*good).value(), "z\xc5\x82oty");
}

TEST(HttpClient, StreamingStopsAtTheLimit) {
    const std::string body(1000, 'x');
    // The limit is inclusive: 1000 bytes pass a limit of 1000 and fail one of 999. A limit of 0
    // means no bytes, not "unlimited".
    struct Case {
        std::uint64_t limit;
        bool accept_status;
        bool accept_data;
        HttpStreamEnd end;
        std::uint64_t delivered;
    } cases[] = {
        {1000, true, true, HttpStreamEnd::Complete, 1000},
        {999, true, true, HttpStreamEnd::TooLarge, 0},
        {0, true, true, HttpStreamEnd::TooLarge, 0},
        {5000, false, true, HttpStreamEnd::StoppedAtStatus, 0},
        {5000, true, false, HttpStreamEnd::SinkFailed, 0},
    };
    for (const auto& c : cases) {
        // The reply is a 404 throughout, so an error status alone does not end the stream. Only
        // the answer of on_status decides that.
        LoopbackServer server({LoopbackServer::reply(404, body)});
        std::uint64_t seen = 0;
        std::optional<std::uint16_t> status_seen;
        HttpStreamSink sink{.on_status = [&](std::uint16_t s) { status_seen = s; return c.accept_status; },
                            .on_data = [&](std::string_view chunk) { seen += chunk.size(); return c.accept_data; }};
        auto out = stream_http_request(client(), get(server.base_url() + "/"), c.limit, sink);
        // Stopping early is not an error of the call: the reason is in "end", and ok() stays true
        // for every row.
        ASSERT_TRUE(out.ok()) << out.error();
        EXPECT_EQ(out->status, 404) << c.limit;
        EXPECT_EQ(status_seen, 404);
        EXPECT_EQ(out->end, c.end) << c.limit;
        EXPECT_EQ(out->body_bytes, c.delivered) << c.limit;
        // Checked as an upper bound because the two counts can differ: in the last row the sink
        // sees bytes and refuses them, and refused bytes do not count as delivered.
        EXPECT_LE(seen, c.limit);
        // Taken from the reply's head, so it is known even when the stream stops at the status.
        EXPECT_EQ(out->content_length, 1000u);
        if (c.end == HttpStreamEnd::TooLarge) {
            EXPECT_EQ(out->error, "response body larger than " + std::to_string(c.limit) + " bytes");
        }
    }
}

TEST(HttpClient, BuildRejectsNonsenseOptions) {
    // libcurl reads a timeout of 0 as "no limit", so it is refused here instead of being passed
    // on.
    EXPECT_FALSE(build_http_client({.total_timeout = 0ms, .user_agent = std::nullopt}).ok());
    // A line break in the user agent would end its header line early.
    EXPECT_FALSE(build_http_client({.total_timeout = 1s, .user_agent = "a\nb"}).ok());
}

TEST(HttpClient, UrlTargetIsWhatTheClientConnectsTo) {
    // The scheme comes back in lower case while the host keeps its spelling. Brackets, port and
    // user name are removed, and everything before the "@" is the user name even if it looks like
    // an address. Short numeric addresses are written out, so 127.1 becomes 127.0.0.1.
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
    } cases[] = {
        {"http://127.0.0.1:8080/x", "http", "127.0.0.1"},
        {"HTTPS://Example.COM/", "https", "Example.COM"},
        {"http://[::1]:9/", "http", "::1"},
        {"http://user:pw@10.1.2.3/", "http", "10.1.2.3"},
        {"http://127.0.0.1@evil.example/", "http", "evil.example"},
        {"http://evil.example\\@127.0.0.1/", "http", "127.0.0.1"},  // no backslash-as-slash here
        {"http://127.1/", "http", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        auto t = http_url_target(c.url);
        ASSERT_TRUE(t.ok()) << c.url << ": " << t.error();
        EXPECT_EQ(t->scheme, c.scheme) << c.url;
        EXPECT_EQ(t->host, c.host) << c.url;
    }
    EXPECT_FALSE(http_url_target("http://").ok());
    EXPECT_FALSE(http_url_target("no scheme here").ok());
}

// Sets the environment's proxy variables for one case and clears them after it.
class ProxyEnvironment {
public:
    // Clearing first keeps the variables of the machine that runs the tests out of the case, so
    // only those passed in are set.
    explicit ProxyEnvironment(std::vector<std::pair<const char*, std::string>> vars) {
        clear();
        for (const auto& [name, value] : vars) ::setenv(name, value.c_str(), 1);
    }
    ~ProxyEnvironment() { clear(); }

private:
    static void clear() {
        // Both spellings are needed because variable names are case-sensitive and the client looks
        // at either.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY",
                                 "all_proxy", "ALL_PROXY"}) {
            ::unsetenv(name);
        }
    }
};

// Names under .invalid never resolve, so the request can reach a server only through the proxy.
TEST(HttpClient, SystemProxyIsTheOneTheWebViewUses) {
    struct Case {
        const char* what;
        const char* variable;
        std::string url;
        std::string first_line;  // what the proxy receives
    } cases[] = {
        {"http_proxy for http", "http_proxy", "http://quillmar-probe.invalid/a?b=1", "GET http://quillmar-probe.invalid/a?b=1 HTTP/1.1"},
        {"upper case, which libcurl alone ignores", "HTTP_PROXY", "http://quillmar-probe.invalid/a", "GET http://quillmar-probe.invalid/a HTTP/1.1"},
        {"http_proxy serves https too, through a tunnel", "http_proxy", "https://quillmar-probe.invalid/a", "CONNECT quillmar-probe.invalid:443 HTTP/1.1"},
        {"https_proxy", "https_proxy", "https://quillmar-probe.invalid/a", "CONNECT quillmar-probe.invalid:443 HTTP/1.1"},
    };
    for (const Case& c : cases) {
        // Created before the environment, which needs its address, and new for every row, so
        // request 0 belongs to this row.
        LoopbackServer proxy({LoopbackServer::reply(200, "via proxy")});
        ProxyEnvironment env({{c.variable, proxy.base_url()}});
        auto built = build_http_client({.total_timeout = 5s, .user_agent = std::nullopt, .proxy = HttpProxy::system});
        ASSERT_TRUE(built.ok()) << built.error();
        (void)send_http_request(*built, get(c.url));
        // Only what the proxy received counts. The result of the call is dropped because in the
        // https rows no TLS server stands behind the tunnel, and the request can't complete.
        ASSERT_FALSE(proxy.requests().empty()) << c.what;
        const std::string request = proxy.requests().at(0);
        // Plain http hands the proxy the full URL, while https asks for a tunnel to the host and
        // port 443, without the path.
        EXPECT_EQ(request.substr(0, request.find("\r\n")), c.first_line) << c.what;
    }
}

TEST(HttpClient, ProxiesStayOffByDefaultAndForThisMachine) {
    LoopbackServer proxy({LoopbackServer::reply(200, "via proxy")});
    LoopbackServer target({LoopbackServer::reply(200, "direct")});
    // Both spellings are set, so the test can't pass just because the client missed one of them.
    ProxyEnvironment env({{"http_proxy", proxy.base_url()}, {"HTTP_PROXY", proxy.base_url()}});
    EXPECT_EQ(default_http_proxy(), HttpProxy::off) << "tests never go through a proxy";
    // Off: the environment is not read, so the unknown host fails to resolve.
    auto off = send_http_request(client(), get("http://quillmar-probe.invalid/a"));
    EXPECT_FALSE(off.ok());
    // On, but the target is this machine: straight there.
    auto system = build_http_client({.total_timeout = 5s, .user_agent = std::nullopt, .proxy = HttpProxy::system});
    ASSERT_TRUE(system.ok());
    auto local = send_http_request(*system, get(target.base_url() + "/x"));
    ASSERT_TRUE(local.ok()) << local.error();
    EXPECT_EQ(local->body, "direct");
    // Covers both requests: neither the client with proxies off nor the one aimed at this machine
    // contacted the proxy.
    EXPECT_TRUE(proxy.requests().empty());
}

TEST(HttpClient, ReasonPhrases) {
    EXPECT_EQ(http_reason_phrase(404), "Not Found");
    EXPECT_EQ(http_reason_phrase(200), "OK");
    // An unassigned code gives no value, not an empty phrase, so callers can tell the two apart.
    EXPECT_EQ(http_reason_phrase(299), std::nullopt);
}

}  // namespace
}  // namespace quillmar::platform
