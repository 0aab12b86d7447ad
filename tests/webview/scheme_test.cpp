#include "webview/scheme.hpp"

#include <gtest/gtest.h>

namespace quillmar::webview {
namespace {

TEST(SplitUrlPath, TakesPathAndQueryAndDropsTheFragment) {
    struct Case {
        const char* url;
        const char* path;
        const char* query;
    } cases[] = {
        {"quillmar-app://localhost/login/?next=%2F#top", "/login/", "next=%2F"},
        {"quillmar-app://localhost", "/", ""},
        {"quillmar-app://localhost?x=1", "/", "x=1"},
        {"asset://localhost/%2Fhome%2Fu%2Fa%20b.jpg", "/%2Fhome%2Fu%2Fa%20b.jpg", ""},
        {"ipc://localhost/plugin:window|close", "/plugin:window|close", ""},
        {"/bare/path?q", "/bare/path", "q"},
        {"ipc://localhost/a#b?c", "/a", ""},
    };
    for (const auto& c : cases) {
        auto [path, query] = split_url_path(c.url);
        EXPECT_EQ(path, c.path) << c.url;
        EXPECT_EQ(query, c.query) << c.url;
    }
}

TEST(FindHeader, IgnoresAsciiCaseAndTakesTheFirst) {
    Headers h = {{"content-TYPE", "text/html"}, {"Origin", "a"}, {"origin", "b"}};
    EXPECT_EQ(find_header(h, "Content-Type"), "text/html");
    EXPECT_EQ(find_header(h, "ORIGIN"), "a");
    EXPECT_FALSE(find_header(h, "Range"));
}

}  // namespace
}  // namespace quillmar::webview
