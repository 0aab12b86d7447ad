// What the main window does with each navigation of its page.
#include "webview/app_only.hpp"
#include "webview/scheme.hpp"

#include <gtest/gtest.h>

namespace quillmar::webview {
namespace {

using V = AppOnlyVerdict;

// App pages go on unless a redirect leads to them, and a click does not change that. Foreign http,
// https and mailto addresses are opened elsewhere when the user clicked and no redirect came
// between; a script's attempt stops. Links with other schemes, such as file: or steam:, stop even
// when clicked.
TEST(AppOnlyVerdict, TheWindowShowsOnlyAppPagesAndHandsOnWhatTheUserAskedFor) {
    // Plays the rule for foreign frames by admitting one origin. Its yes is not the last word:
    // such an address gets check_response instead of go_on, also after a redirect. In a new window
    // the rule does not help, and the same address is judged by the click like any other.
    const auto frame_allowed = [](const std::string& url) {
        return is_url_of_origin(url, "https://challenges.example.com");
    };
    struct Case {
        const char* name;
        // After the URL come three flags in this order: new window, redirect, user's click.
        // Swapping two of them still compiles and silently tests another case.
        NavigationAsk ask;
        V verdict;
    } cases[] = {
        {"an app page", {"quillmar-app://localhost/login/", false, false, false}, V::go_on},
        {"an app page from a link", {"quillmar-app://localhost/games/?x=1#top", false, false, true}, V::go_on},
        {"the app origin alone", {"quillmar-app://localhost", false, false, false}, V::go_on},
        {"a redirect into the app", {"quillmar-app://localhost/register/", false, true, false}, V::stop},
        {"a clicked redirect into the app", {"quillmar-app://localhost/register/", false, true, true}, V::stop},
        {"a host that only begins like ours", {"quillmar-app://localhost.evil.test/", false, false, true},
         V::stop},
        {"a clicked link elsewhere", {"https://quillmar.test/help", false, false, true}, V::open_elsewhere},
        {"a clicked plain http link", {"http://127.0.0.1:8080/x", false, false, true}, V::open_elsewhere},
        {"a script's navigation elsewhere", {"https://quillmar.test/help", false, false, false}, V::stop},
        {"a clicked new window elsewhere", {"https://quillmar.test/", true, false, true}, V::open_elsewhere},
        {"a script's new window elsewhere", {"https://quillmar.test/", true, false, false}, V::stop},
        {"a redirect elsewhere after a click", {"https://quillmar.test/next", false, true, true}, V::stop},
        {"a frame the pages may show", {"https://challenges.example.com/widget", false, false, false},
         V::check_response},
        {"a redirect inside that frame", {"https://challenges.example.com/next", false, true, false},
         V::check_response},
        {"that host in a new window", {"https://challenges.example.com/widget", true, false, true},
         V::open_elsewhere},
        {"a clicked mailto: link", {"mailto:support@quillmar.test?subject=Hi", false, false, true},
         V::open_elsewhere},
        {"a mailto: link a script follows", {"mailto:support@quillmar.test", false, false, false}, V::stop},
        {"a clicked MAILTO: link", {"MAILTO:support@quillmar.test", false, false, true}, V::open_elsewhere},
        {"about:blank", {"about:blank", false, false, false}, V::go_on},
        {"about:blank in a new window", {"about:blank", true, false, false}, V::stop},
        {"a data: document", {"data:text/html,<p>x</p>", false, false, false}, V::go_on},
        {"a blob: document", {"blob:quillmar-app://localhost/5e1b", false, false, false}, V::go_on},
        {"a clicked file: link", {"file:///etc/passwd", false, false, true}, V::stop},
        {"a clicked link of another program", {"steam://run/440", false, false, true}, V::stop},
        {"a clicked deep link", {"quillmar:/dashboard/", false, false, true}, V::stop},
        {"the asset protocol as a page", {"asset://localhost/%2Fetc%2Fpasswd", false, false, true}, V::stop},
        {"no scheme", {"no scheme", false, false, true}, V::stop},
    };
    // All rows get the same frame rule, so a verdict here depends on the row's ask alone.
    for (const auto& c : cases) EXPECT_EQ(app_only_verdict(c.ask, frame_allowed), c.verdict) << c.name;
    // Without frames of foreign pages, their pages are like any other.
    EXPECT_EQ(app_only_verdict({"https://challenges.example.com/widget", false, false, false}, nullptr), V::stop);
}

}  // namespace
}  // namespace quillmar::webview
