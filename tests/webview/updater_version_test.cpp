// Version precedence decides what counts as an update.
#include <gtest/gtest.h>

#include "webview/updater_feed.hpp"

namespace quillmar::webview {
namespace {

TEST(UpdateVersion, PrecedenceFollowsSemanticVersioning) {
    // Each is lower than the next.
    const char* ordered[] = {"0.9.9",        "1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",   "1.0.0",            "1.0.1",
                             "1.2.0",        "1.10.0",        "2.0.0"};
    // Stopping at i + 1 keeps the second index inside the array, so thirteen versions give twelve
    // neighbouring pairs. Two of them tell numeric from text order: beta.2 before beta.11, and
    // 1.2.0 before 1.10.0.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        auto a = parse_version(ordered[i]), b = parse_version(ordered[i + 1]);
        // The comparisons below dereference both results, so a failed parse has to end the test
        // here.
        ASSERT_TRUE(a && b) << ordered[i] << " " << ordered[i + 1];
        EXPECT_EQ(compare_versions(*a, *b), std::strong_ordering::less) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_EQ(compare_versions(*b, *a), std::strong_ordering::greater) << ordered[i + 1] << " > " << ordered[i];
    }
    // Build metadata and a "v" prefix do not count.
    EXPECT_EQ(compare_versions(*parse_version("v1.2.3+build.9"), *parse_version("1.2.3")), std::strong_ordering::equal);
}

TEST(UpdateVersion, MalformedVersionsAreRefused) {
    // Leading zeros are refused in the core numbers and in a numeric pre-release part. The last
    // entry is too large for a signed 64-bit integer and has to fail, not wrap.
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-", "1.2.3-01", "1.2.3+", "1.2.x",
                            "vv1.2.3", " 1.2.3", "1.2.3-a..b", "99999999999999999999.0.0"}) {
        EXPECT_FALSE(parse_version(bad)) << bad;
    }
}

TEST(UpdateFeedUrl, OnlyHttpsOrLoopbackHttp) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://dl.quillmar.app/q", true}, {"http://127.0.0.1:8080/q", true}, {"http://localhost/q", true},
        {"http://[::1]/q", true},            {"http://LOCALHOST/q", true},        {"http://127.1/q", true},
        {"http://dl.quillmar.app/q", false}, {"http://127.evil.test/q", false},
        {"ftp://dl.quillmar.app/q", false},  {"file:///tmp/q", false},           {"not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_allowed_update_url(c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace quillmar::webview
