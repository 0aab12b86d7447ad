// The two URL readers of support/ must agree: parse_url (the parts) and absolute_url_scheme
// (validity and scheme only) accept the same texts and name the same scheme.
#include <gtest/gtest.h>

#include "support/absolute_url.hpp"
#include "support/url.hpp"

namespace quillmar::support {
namespace {

TEST(UrlReaders, AgreeOnWhatParsesAndOnTheScheme) {
    const char* cases[] = {
        // accepted
        "http://example.com/", "HTTPS://EXAMPLE.com:443", "http:///example.com", "http://0x7f.1",
        "http://b\xC3\xBC" "cher.example/", "http://[::1]:8080/", "http://h:/x", "http://user:pw@h/",
        "http://h\\p q\"?a b#c d", " \x01steam://x\x1f ", "st\team://x", "steam:", "steam:///no-host",
        "steam://[::ffff:1.2.3.4]/", "steam://host:65535/x", "com.epicgames.launcher://apps/fn?action=launch",
        "file:///C:/x.exe", "file://server/share", "mailto:a@b?subject=x", "about:blank", "ws://h/", "ftp://h/",
        // refused
        "", "steam", "rungameid/570", "570:steam", "-steam://x", "1http://h/", "http://", "https://?x",
        "http://exa mple.com", "http://a%25b.com", "http://1.2.3.256", "http://h:65536/", "http://h:12ab/",
        "http://[::1/", "steam://ho st/", "steam://:80/x", "steam://user@/x", "steam://[1:2:3:4:5:6:7:8:9]/",
        "file://ser ver/share",
    };
    for (const char* in : cases) {
        const Result<Url> url = parse_url(in);
        const std::optional<std::string> scheme = absolute_url_scheme(in);
        ASSERT_EQ(url.ok(), scheme.has_value()) << in;
        if (url) {
            EXPECT_EQ(url->scheme, *scheme) << in;
        }
    }
}

}  // namespace
}  // namespace quillmar::support
