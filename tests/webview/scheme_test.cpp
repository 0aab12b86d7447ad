/*
 * Table-driven checks of three helpers that work on plain text: splitting a request URL into path
 * and query, deciding whether a URL belongs to the app's own origin, and looking up a header. They
 * share no state, so a new case is one more row.
 */
#include "webview/scheme.hpp"

#include <gtest/gtest.h>

namespace quillmar::webview {
namespace {

// An empty path becomes "/", and percent escapes stay encoded. The fragment is cut before the
// query is looked for, so "/a#b?c" has no query.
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

// The main window shows only these; anything that merely starts like our origin is elsewhere.
TEST(IsAppUrl, OnlyTheAppOriginItself) {
    const std::pair<const char*, bool> cases[] = {
        {"quillmar-app://localhost/", true},
        {"quillmar-app://localhost", true},
        {"quillmar-app://localhost/sessions/index.html?x=1#y", true},
        {"quillmar-app://localhost?x", true},
        {"quillmar-app://localhost#y", true},
        {"quillmar-app://localhost.evil.example/", false},
        {"quillmar-app://localhost@evil.example/", false},
        {"quillmar-app://localhost:8080/", false},
        {"quillmar-app://other/", false},
        {"http://localhost/", false},
        {"http://127.0.0.1:5555/quillmar-app://localhost/", false},
        {"asset://localhost/x", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(is_app_url(url), expected) << url;
}

// The first match in list order wins: "ORIGIN" finds "a", not "b".
TEST(FindHeader, IgnoresAsciiCaseAndTakesTheFirst) {
    Headers h = {{"content-TYPE", "text/html"}, {"Origin", "a"}, {"origin", "b"}};
    EXPECT_EQ(find_header(h, "Content-Type"), "text/html");
    EXPECT_EQ(find_header(h, "ORIGIN"), "a");
    EXPECT_FALSE(find_header(h, "Range"));
}

}  // namespace
}  // namespace quillmar::webview
