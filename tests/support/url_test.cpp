/*
 * Runs parse_url over a table of inputs and compares the parts of each result, then checks its
 * refusals by their exact message, then form_urldecode on query strings. Each test is one table
 * walked by one loop, and SCOPED_TRACE names the input, so a failure tells which row broke. The
 * tables are plain C strings and ints, with nullptr or -1 for an absent part, and the loop
 * translates these when it compares with the optionals of the parsed URL.
 */
#include <gtest/gtest.h>

#include "support/url.hpp"

namespace quillmar::support {
namespace {

struct ParseCase {
    const char* input;
    const char* serialized;
    const char* host;  // nullptr: none
    int port;          // -1: none
    int port_or_default;
    const char* path;
    const char* query;     // nullptr: none
    const char* fragment;  // nullptr: none
};

TEST(Url, ParsesTheParts) {
    const ParseCase cases[] = {
        {"http://127.0.0.1:38492/auth/callback/?code=abc&state=xyz", "http://127.0.0.1:38492/auth/callback/?code=abc&state=xyz",
         "127.0.0.1", 38492, 38492, "/auth/callback/", "code=abc&state=xyz", nullptr},
        // Scheme and host lower-cased, the path kept; the default port is no explicit port.
        {"  HTTP://LocalHost:80/AUTH/Callback ", "http://localhost/AUTH/Callback", "localhost", -1, 80, "/AUTH/Callback",
         nullptr, nullptr},
        {"https://localhost:3001", "https://localhost:3001/", "localhost", 3001, 3001, "/", nullptr, nullptr},
        {"https://Example.COM:443/a/./b/../c?x=1#/account?steamLinked=1", "https://example.com/a/c?x=1#/account?steamLinked=1",
         "example.com", -1, 443, "/a/c", "x=1", "/account?steamLinked=1"},
        // Backslashes are separators of special URLs; spaces and quotes are escaped.
        {"http://h\\p q\"?a b#c d", "http://h/p%20q%22?a%20b#c%20d", "h", -1, 80, "/p%20q%22", "a%20b", "c%20d"},
        {"http://h:/x", "http://h/x", "h", -1, 80, "/x", nullptr, nullptr},
        {"http://user:pw@h/", "http://user:pw@h/", "h", -1, 80, "/", nullptr, nullptr},
        {"http://b\xC3\xBC" "cher.example/", "http://xn--bcher-kva.example/", "xn--bcher-kva.example", -1, 80, "/", nullptr, nullptr},
        {"http://[::1]:8080/", "http://[::1]:8080/", "[::1]", 8080, 8080, "/", nullptr, nullptr},
        {"ws://h/", "ws://h/", "h", -1, 80, "/", nullptr, nullptr},
        {"ftp://h/", "ftp://h/", "h", -1, 21, "/", nullptr, nullptr},
        {"custom://h:3001/p", "custom://h:3001/p", "h", 3001, 3001, "/p", nullptr, nullptr},
        {"custom://h/p", "custom://h/p", "h", -1, -1, "/p", nullptr, nullptr},
        {"about:blank", "about:blank", nullptr, -1, -1, "blank", nullptr, nullptr},
        {"mailto:a@b?subject=x", "mailto:a@b?subject=x", nullptr, -1, -1, "a@b", "subject=x", nullptr},
        {"file:///tmp/a", "file:///tmp/a", "", -1, -1, "/tmp/a", nullptr, nullptr},
        {"http://h/?", "http://h/?", "h", -1, 80, "/", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto u = parse_url(c.input);
        // Has to be an ASSERT, as the lines below dereference the result. It ends the whole test,
        // so the rows after a refused input are not tried.
        ASSERT_TRUE(u.ok()) << u.error();
        EXPECT_EQ(u->serialize(), c.serialized);
        EXPECT_EQ(u->host, c.host ? std::optional<std::string>(c.host) : std::nullopt);
        EXPECT_EQ(u->port ? int(*u->port) : -1, c.port);
        EXPECT_EQ(u->port_or_known_default() ? int(*u->port_or_known_default()) : -1, c.port_or_default);
        EXPECT_EQ(u->path, c.path);
        EXPECT_EQ(u->query, c.query ? std::optional<std::string>(c.query) : std::nullopt);
        EXPECT_EQ(u->fragment, c.fragment ? std::optional<std::string>(c.fragment) : std::nullopt);
    }
}

TEST(Url, RefusesWhatIsNoAbsoluteUrl) {
    // 65536 is one above the largest port. A space is refused in a host, though in a path it is
    // escaped.
    const std::pair<const char*, const char*> cases[] = {
        {"http://", "empty host"},
        {"https://?x", "empty host"},
        {"example.com/path", "relative URL without a base"},
        {"", "relative URL without a base"},
        {"http://h:65536/", "invalid URL"},
        {"http://h:12ab/", "invalid URL"},
        {"http://a b/", "invalid URL"},
        {"http://[::1/", "invalid URL"},
        {"1http://h/", "invalid URL"},
    };
    for (const auto& [input, error] : cases) {
        SCOPED_TRACE(input);
        auto u = parse_url(input);
        ASSERT_FALSE(u.ok());
        EXPECT_EQ(u.error(), error);
    }
}

TEST(UrlForm, ParsesAsBrowsersDo) {
    // Empty pieces between ampersands are skipped and just the first equals sign splits, so "b==c"
    // gives the value "=c". A plus becomes a space but %2B stays a plus, so the pluses must be
    // replaced before the percent signs are decoded. Malformed escapes such as %zz and a cut-off
    // %4 are kept as text.
    const std::pair<const char*, FormPairs> cases[] = {
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1+2&b=%C3%A9", {{"a", "1 2"}, {"b", "\xC3\xA9"}}},
        {"&&a&=x&b==c", {{"a", ""}, {"", "x"}, {"b", "=c"}}},
        {"a=%2B%20%zz%4", {{"a", "+ %zz%4"}}},
        // Bytes that are not UTF-8 become U+FFFD.
        {"a=%FF", {{"a", "\xEF\xBF\xBD"}}},
        {"", {}},
        {"Code=1&code=2", {{"Code", "1"}, {"code", "2"}}},
    };
    for (const auto& [input, pairs] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(form_urldecode(input), pairs);
    }
}

}  // namespace
}  // namespace quillmar::support
