// Which proxy settings the web view gets, from what the system names for each URL.
#include "webview/gtk/web_proxy.hpp"

#include <gtest/gtest.h>

#include <map>

namespace quillmar::webview::gtk {
namespace {

using Answers = std::map<std::string, std::vector<std::string>>;

// The system's answers: a URL not listed gets `rest`.
ProxyLookup system_saying(Answers answers, std::vector<std::string> rest) {
    // The lambda owns both sets of answers, so a lookup outlives the call that made it and the
    // rows can pass temporaries. An empty rest stands for a system that names nothing.
    return [answers = std::move(answers), rest = std::move(rest)](const std::string& url) {
        auto it = answers.find(url);
        return it == answers.end() ? rest : it->second;
    };
}

const std::vector<std::string> kDirect{"direct://"};
const std::vector<std::string> kProxy{"http://proxy.corp:3128", "direct://"};
// The three spellings of this machine. A row that leaves one out lets that URL fall through to
// rest.
const Answers kLoopbackDirect{
    {"http://127.0.0.1/", kDirect}, {"http://localhost/", kDirect}, {"http://[::1]/", kDirect}};

TEST(WebViewProxy, ThisMachineIsAlwaysReachedDirectly) {
    const std::vector<std::string> this_machine{"localhost", "127.0.0.0/8", "::1"};
    // One loopback URL that would go through a proxy is enough for settings to be expected, as in
    // the row where only ::1 is left. With all three direct, or with empty answers, none are. In
    // the https-only row the http URL of quillmar.invalid is direct, so http stays empty, while an
    // https URL is not listed and gets the secure.corp answer from rest.
    struct Case {
        const char* name;
        ProxyLookup lookup;
        std::string no_proxy;
        std::optional<WebViewProxy> proxy;  // none: the system's own settings stay
    } cases[] = {
        {"no proxy anywhere", system_saying({}, kDirect), "", std::nullopt},
        {"a proxy that leaves this machine out already", system_saying(kLoopbackDirect, kProxy), "", std::nullopt},
        {"the system cannot say", system_saying({}, {}), "", std::nullopt},
        {"one proxy for everything", system_saying({}, kProxy), "",
         WebViewProxy{"http://proxy.corp:3128", "http://proxy.corp:3128", this_machine}},
        {"only ::1 still proxied", system_saying({{"http://127.0.0.1/", kDirect}, {"http://localhost/", kDirect}}, kProxy),
         "localhost,127.0.0.1", [&] {
             // Hosts from no_proxy come after this_machine and are not merged with it, so
             // localhost is expected twice.
             WebViewProxy p{"http://proxy.corp:3128", "http://proxy.corp:3128", this_machine};
             p.ignore_hosts.insert(p.ignore_hosts.end(), {"localhost", "127.0.0.1"});
             return p;
         }()},
        {"a proxy for https only",
         system_saying({{"http://127.0.0.1/", kDirect}, {"http://localhost/", kDirect}, {"http://[::1]/", kProxy},
                        {"http://quillmar.invalid/", kDirect}},
                       {"https://secure.corp:8443"}),
         "", WebViewProxy{std::nullopt, "https://secure.corp:8443", this_machine}},
        {"SOCKS as the system names it", system_saying({}, {"socks5://socks.corp:1080"}), "",
         WebViewProxy{"socks5://socks.corp:1080", "socks5://socks.corp:1080", this_machine}},
        {"the environment's other hosts kept direct", system_saying({}, kProxy), " .corp.example , ,10.0.0.0/8,",
         [&] {
             // Blanks around an entry are trimmed and empty entries dropped, so the text with
             // three commas leaves two hosts.
             WebViewProxy p{"http://proxy.corp:3128", "http://proxy.corp:3128", this_machine};
             p.ignore_hosts.insert(p.ignore_hosts.end(), {".corp.example", "10.0.0.0/8"});
             return p;
         }()},
    };
    for (const auto& c : cases) {
        const auto got = web_view_proxy(c.lookup, c.no_proxy);
        ASSERT_EQ(got.has_value(), c.proxy.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->http, c.proxy->http) << c.name;
        EXPECT_EQ(got->https, c.proxy->https) << c.name;
        EXPECT_EQ(got->ignore_hosts, c.proxy->ignore_hosts) << c.name;
    }
}

}  // namespace
}  // namespace quillmar::webview::gtk
