/*
 * Checks which URLs open_url_in_system_browser passes to the system opener and in what form. A
 * ScopedOpener receives the target in place of a real launch, so a row can verify both the exact
 * string handed over and that a refusal hands over nothing.
 */
#include "commands/platform/open_url.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/opener.hpp"

namespace quillmar::commands::platform_commands {
namespace {

struct Case {
    std::string url;
    std::string opened;  // the target handed over; empty when refused
    std::string error;
};

TEST(OpenUrl, TrimsChecksTheSchemeAndHandsOverTheRest) {
    const Case cases[] = {
        {" \t\nhttps://example.com/a\r\n ", "https://example.com/a", ""},
        {"\u00a0https://example.com/nbsp\u00a0", "https://example.com/nbsp", ""},
        {"\u3000\u2003https://example.com/ideographic\u3000\u0085", "https://example.com/ideographic", ""},
        {"http://", "http://", ""},
        {"https://example.com/?a=\"1\"&b=%20^c", "https://example.com/?a=\"1\"&b=%20^c", ""},
        {"https://example.com/inner space\nand line", "https://example.com/inner space\nand line", ""},
        {"mailto:support@quillmar.gg?subject=Logs&body=a%20b", "mailto:support@quillmar.gg?subject=Logs&body=a%20b", ""},
        {"", "", "Empty URL."},
        {" \t \t", "", "Empty URL."},
        {"\u00a0\u00a0\u3000", "", "Empty URL."},
        {"HTTPS://example.com", "", "Only http(s) URLs are allowed."},
        {"Http://example.com", "", "Only http(s) URLs are allowed."},
        {"MAILTO:support@quillmar.gg", "", "Only http(s) URLs are allowed."},
        {"https:/example.com", "", "Only http(s) URLs are allowed."},
        {"example.com", "", "Only http(s) URLs are allowed."},
        {"file:///etc/passwd", "", "Only http(s) URLs are allowed."},
        {"steam://rungameid/10", "", "Only http(s) URLs are allowed."},
        {"javascript:alert(1)", "", "Only http(s) URLs are allowed."},
        {"mailto", "", "Only http(s) URLs are allowed."},
        {"\u200bhttps://example.com", "", "Only http(s) URLs are allowed."},  // zero-width space is not White_Space
    };
    for (const Case& c : cases) {
        // A list rather than one string, so that a second call to the opener would fail the row
        // too.
        std::vector<std::string> opened;
        platform::ScopedOpener fake([&](const std::string& t) {
            opened.push_back(t);
            return Status{};
        });
        Status s = open_url_in_system_browser(c.url);
        EXPECT_EQ(s.ok() ? std::string() : s.error(), c.error) << c.url;
        // An empty expected target means no call at all, not a call with an empty string.
        EXPECT_EQ(opened, c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened}) << c.url;
    }
}

TEST(OpenUrl, OpenerFailureIsTheCommandsError) {
    platform::ScopedOpener fake([](const std::string& t) {
        // The opener's text has to come back word for word, with no prefix added by the command.
        return Status(err("Launcher \"xdg-open\" \"" + t + "\" failed with exit status: 3"));
    });
    Status s = open_url_in_system_browser("https://example.com");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Launcher \"xdg-open\" \"https://example.com\" failed with exit status: 3");
}

}  // namespace
}  // namespace quillmar::commands::platform_commands
