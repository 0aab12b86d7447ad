/*
 * Checks how a navigation in a sign-in window is recognised as a callback, and what its delivery
 * does. Most tests pass a URL to handle_oauth_navigation with a Recorder in place of the app; a
 * delivery emits one payload to the main window, closes the root window with its popups and takes
 * the stored PKCE verifier. A shared atomic flag limits this to one delivery, even when several
 * callbacks arrive at once. The last two tests cover the parts beneath: reading a parameter from a
 * URL, and the verifier store, which is global and keyed by window label, so tests must empty what
 * they put in.
 */
#include <gtest/gtest.h>

#include <quillmar/build_settings.hpp>

#include <barrier>
#include <mutex>
#include <thread>

#include "commands/oauth/oauth_callback.hpp"
#include "commands/oauth/pkce_verifier_store.hpp"
#include "support/text.hpp"

namespace quillmar::commands::oauth {
namespace {

const std::string kSite = build_settings::kWebSiteUrl;
const std::string kApi = build_settings::kApiBaseUrl;
const std::string kEpic = std::string("https://www.") + build_settings::kEpicWebDomain;
const std::string kEpicBare = std::string("https://") + build_settings::kEpicWebDomain;
// 43 bytes is the shortest length the store keeps, as the store's own test below shows; one byte
// less and the verifier cases would find nothing stored.
const std::string kVerifier(43, 'v');

// Records what a delivery does; the open windows are the root, its first popup and a window
// whose label merely starts with the root's.
struct Recorder {
    // Guards emitted and closed, which the threads of the concurrent test may write. labels is
    // read without it, so it must be filled before a delivery starts and left alone afterwards.
    std::mutex mu;
    std::vector<std::string> emitted;
    std::vector<std::string> closed;
    std::vector<std::string> labels;

    // The callbacks hold a pointer to this recorder, so it must outlive the returned ops and stay
    // where it is.
    OAuthAppOps ops() {
        OAuthAppOps o;
        o.emit_to_main = [this](const OrderedJson& p) {
            std::lock_guard l(mu);
            emitted.push_back(p.dump());
        };
        o.window_labels = [this] { return labels; };
        // Closing is just recorded and labels keeps its entries, so a second delivery would show
        // up as repeated labels in closed.
        o.close_window = [this](const std::string& l) {
            std::lock_guard lock(mu);
            closed.push_back(l);
        };
        return o;
    }
};

struct Case {
    std::string root;
    std::string param;
    std::string url;
    bool delivered_before;
    bool verifier;  // kVerifier stored for the root label first
    // The expected return value: true lets the navigation continue, false cancels it. False with
    // an empty payload is the case of a callback that comes after a delivery.
    bool go_on;
    std::string payload;  // "": nothing emitted
};

// Builds the expected text with the same serializer the delivery uses, so the table checks which
// values are delivered; the literal key names are checked in the popup test below.
std::string payload(const std::string& label, const std::string& code, const char* detail = nullptr,
                    bool verifier = false) {
    OAuthCodePayload p{label, code, detail ? std::optional<std::string>(detail) : std::nullopt,
                       verifier ? std::optional<std::string>(kVerifier) : std::nullopt};
    return serialize_oauth_code_payload(p).dump();
}

TEST(OAuthNavigation, RecognisesEachCallbackAndDeliversOnce) {
    const std::string d = "oauth-discord-1", dl = "oauth-discord-link-1", e = "oauth-epic-1", s = "oauth-steam-1";
    const std::string cb = "http://127.0.0.1:38492/auth/callback/?code=abc&state=xyz";
    // The rules differ by kind of window. The Discord loopback callback needs one of the accepted
    // ports and delivers the whole URL, while the link page delivers a value: "1" when linked, "0"
    // when there is just an error. The result page keeps the blanks of `%201`, but the settings
    // page trims `%201%20` to "1". The Discord paths match in any letter case, whereas
    // `/ID/api/redirect` isn't taken for Epic's. For Epic, authorizationCode wins over code when
    // both are present.
    const Case cases[] = {
        // Discord sign-in: the whole loopback URL, with the stored verifier.
        {d, "code", cb, false, true, false, payload(d, cb, nullptr, true)},
        {d, "code", "http://127.0.0.1/auth/callback?code=abc", false, false, true, ""},
        {d, "code", "http://127.0.0.1:38493/auth/callback?code=abc", false, false, true, ""},
        {d, "code", "http://localhost:3001/AUTH/CALLBACK?error=access_denied", false, false, false,
         payload(d, "http://localhost:3001/AUTH/CALLBACK?error=access_denied")},
        {d, "code", "https://localhost:3001/auth/callback?code=x", false, false, false,
         payload(d, "https://localhost:3001/auth/callback?code=x")},
        {d, "code", "http://localhost/auth/callback?code=x", false, false, true, ""},
        {d, "code", "http://127.0.0.1:38492/auth/callback/x?code=x", false, false, true, ""},
        {d, "code", "http://127.0.0.1:38492/auth/callback?state=only", false, false, true, ""},
        {d, "code", "http://127.0.0.1:38492/auth/callback#access_token=t", false, false, false,
         payload(d, "http://127.0.0.1:38492/auth/callback#access_token=t")},
        {d, "code", "http://127.0.0.1:38492/auth/callback?Code=abc", false, false, true, ""},
        {d, "code", "https://discord.com/oauth2/authorize?code=abc", false, false, true, ""},
        {d, "code", cb, true, true, false, ""},
        // Discord link result page.
        {dl, "discordLinked", kSite + "/public/discord-link/result/?discordLinked=1", false, false, false, payload(dl, "1")},
        {dl, "discordLinked", kSite + "/public/discord-link/result?discordError=denied", false, true, false,
         payload(dl, "0", "denied", true)},
        {dl, "discordLinked", kSite + "/public/discord-link/result?discordLinked=%201", false, false, false, payload(dl, " 1")},
        {dl, "discordLinked", kSite + "/public/discord-link/result?discordLinked=%20%20", false, false, true, ""},
        {dl, "discordLinked", kApi + "/x/PUBLIC/Discord-Link/Result?discordLinked=1", false, false, false, payload(dl, "1")},
        {dl, "discordLinked", kSite + "/public/discord-link/results?discordError=denied", false, false, true, ""},
        {dl, "discordLinked", kSite + "/#/settings?discordLinked=%201%20&discordError=x", false, false, false,
         payload(dl, "1", "x")},
        {dl, "discordLinked", "https://elsewhere.example/public/discord-link/result?discordLinked=1", false, false, true, ""},
        // Epic.
        {e, "authorizationCode", kEpic + "/id/api/redirect?code=XYZ", false, true, false, payload(e, "XYZ", nullptr, true)},
        {e, "authorizationCode", kEpicBare + "/id/api/redirect?authorizationCode=A&code=B", false, false, false, payload(e, "A")},
        {e, "authorizationCode", kEpic + "/id/api/redirect", false, false, true, ""},
        {e, "authorizationCode", kEpic + "/id/api/redirect/?code=XYZ", false, false, true, ""},
        {e, "authorizationCode", kEpic + "/ID/api/redirect?code=XYZ", false, false, true, ""},
        {e, "authorizationCode", "https://localhost/launcher/authorized?code=abc", false, false, false, payload(e, "abc")},
        {e, "authorizationCode", "http://127.0.0.1:5000/x/Authorized?code=%20abc%20", false, false, false, payload(e, "abc")},
        {e, "authorizationCode", "https://example.com/launcher/authorized?code=abc", false, false, true, ""},
        // Plain windows: only the service's pages or loopback.
        {s, "steamLinked", kSite + "/#/account?steamLinked=1&steamError=x", false, false, false, payload(s, "1", "x")},
        {s, "steamLinked", kSite + "/account?steamLinked=1", false, false, false, payload(s, "1")},
        {s, "steamLinked", "http://127.0.0.1:8080/done?steamLinked=ok", false, false, false, payload(s, "ok")},
        {s, "steamLinked", kSite + "/?steamLinked=%20", false, false, true, ""},
        {s, "steamLinked", "https://elsewhere.example/?steamLinked=1", false, false, true, ""},
        {s, "code", kApi + "/cb?Code=abc", false, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root + " " + c.param + " " + c.url);
        // The same root labels recur through the table, so a verifier left behind by one case
        // would change the payload of a later one. The take at the end of the loop body prevents
        // that.
        if (c.verifier) store_pkce_verifier(c.root, kVerifier);
        Recorder rec;
        // Two of these labels must survive a delivery: main, and the root with "2" appended, which
        // a plain prefix comparison would wrongly count as a popup.
        rec.labels = {"main", c.root, c.root + "-nw-0", c.root + "2"};
        auto delivered = std::make_shared<std::atomic<bool>>(c.delivered_before);
        auto url = support::parse_url(c.url);
        ASSERT_TRUE(url.ok());

        EXPECT_EQ(handle_oauth_navigation(rec.ops(), c.root, c.param, *url, delivered), c.go_on);

        const bool emitted = !c.payload.empty();
        EXPECT_EQ(rec.emitted, emitted ? std::vector<std::string>{c.payload} : std::vector<std::string>{});
        const std::vector<std::string> family{c.root, c.root + "-nw-0"};
        EXPECT_EQ(rec.closed, emitted ? family : std::vector<std::string>{});
        // The flag ends up set if it was set before or if this navigation delivered; a navigation
        // that isn't a callback must leave it clear for a later one.
        EXPECT_EQ(delivered->load(), c.delivered_before || emitted);
        // A delivery hands the verifier out; anything else leaves it stored.
        const bool left = c.verifier && !emitted;
        EXPECT_EQ(take_pkce_verifier(c.root), left ? std::optional<std::string>(kVerifier) : std::nullopt);
    }
}

TEST(OAuthNavigation, PopupCallbackClosesTheRootFamilyOnly) {
    Recorder rec;
    rec.labels = {"main", "oauth-a-1", "oauth-a-12", "oauth-a-1-nw-0", "oauth-a-1-nw-1", "x-oauth-a-1"};
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    auto url = support::parse_url(kSite + "/done?code=c");
    EXPECT_FALSE(handle_oauth_navigation(rec.ops(), "oauth-a-1", "code", *url, delivered));
    // Popups belong to the family by the root label followed by "-nw-", so oauth-a-12 and
    // x-oauth-a-1 stay open. The closes follow the order of the label list.
    EXPECT_EQ(rec.closed, (std::vector<std::string>{"oauth-a-1", "oauth-a-1-nw-0", "oauth-a-1-nw-1"}));
    // No verifier was stored for this label and the URL has no error, so both optional keys are
    // left out rather than written as null.
    EXPECT_EQ(rec.emitted, std::vector<std::string>{R"({"windowLabel":"oauth-a-1","code":"c"})"});
}

TEST(OAuthNavigation, TwoCallbacksAtOnceEmitOnce) {
    Recorder rec;
    rec.labels = {"oauth-x-1", "oauth-x-1-nw-0"};
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    auto url = support::parse_url(kSite + "/done?code=c");
    constexpr int kThreads = 8;
    // Holds the threads until all eight have started, so that the deliveries truly compete for the
    // flag. The count must equal the number of threads, or the wait would not end as intended.
    std::barrier start(kThreads);
    std::atomic<int> cancelled{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            if (!deliver_oauth_result(rec.ops(), "oauth-x-1", "code", *url, "c", delivered)) ++cancelled;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(rec.emitted.size(), 1u);
    // One close for the root and one for its popup: the seven losing threads neither emit nor
    // close.
    EXPECT_EQ(rec.closed.size(), 2u);
    EXPECT_EQ(cancelled.load(), kThreads);  // every one of them cancels its navigation
}

TEST(OAuthNavigation, ParametersComeFromTheQueryBeforeTheFragment) {
    // A fragment may hold its parameters directly or after a `?`, as in `#/x?code=f`. A parameter
    // that is present but empty gives "", not nullopt, and names are case-sensitive. Decoding
    // comes after splitting, so `a+b%26c` becomes `a b&c` and isn't cut at the ampersand.
    const std::tuple<const char*, const char*, std::optional<std::string>> cases[] = {
        {"https://h/?code=q#code=f", "code", "q"},
        {"https://h/#/x?code=f&y=1", "code", "f"},
        {"https://h/#code=f", "code", "f"},
        {"https://h/?code=&x=1", "code", ""},
        {"https://h/?Code=1", "code", std::nullopt},
        {"https://h/?a=1#b", "code", std::nullopt},
        {"https://h/?code=a+b%26c", "code", "a b&c"},
    };
    for (const auto& [url, name, want] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(find_url_param(*support::parse_url(url), name), want);
    }
}

TEST(PkceVerifierStore, KeepsTrimmedVerifiersOf43To512Bytes) {
    // The limits apply to the trimmed length in bytes. The fifth value is 48 bytes long, since
    // U+3000 takes three in UTF-8, and is kept as 43; the last is 46 bytes with its blanks but 42
    // without, and is refused.
    const std::pair<std::string, bool> cases[] = {
        {std::string(42, 'a'), false},
        {std::string(43, 'a'), true},
        {std::string(512, 'a'), true},
        {std::string(513, 'a'), false},
        {" \t" + std::string(43, 'b') + "\u3000", true},
        {"  " + std::string(42, 'c') + "  ", false},
    };
    for (const auto& [verifier, kept] : cases) {
        SCOPED_TRACE(verifier.size());
        store_pkce_verifier("pkce-len", verifier);
        // Taking also empties the slot, so a refused verifier can't appear to be kept through the
        // value of the case before.
        auto got = take_pkce_verifier("pkce-len");
        EXPECT_EQ(got.has_value(), kept);
        if (got) {
            EXPECT_EQ(*got, std::string(support::trim_white_space(verifier)));
        }
    }
    store_pkce_verifier("pkce-replace", std::string(43, 'a'));
    store_pkce_verifier("pkce-replace", std::string(44, 'b'));
    store_pkce_verifier("pkce-replace", std::string(10, 'c'));  // too short: the last good one stays
    EXPECT_EQ(take_pkce_verifier("pkce-replace"), std::string(44, 'b'));
    // A verifier is handed out once; the second take under the same label finds nothing.
    EXPECT_EQ(take_pkce_verifier("pkce-replace"), std::nullopt);
}

}  // namespace
}  // namespace quillmar::commands::oauth
