// Sign-in windows on the recording fake backend: the window, its popups, page loads, the
// command's checks and its asynchronous reply.
#include <gtest/gtest.h>

#include <quillmar/build_settings.hpp>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "commands/oauth/oauth_callback.hpp"
#include "commands/oauth/oauth_scripts.hpp"
#include "commands/oauth/oauth_window.hpp"
#include "commands/oauth/pkce_verifier_store.hpp"
#include "diagnostics/log_writer.hpp"
#include "main/command_table.hpp"
#include "common/fake_app.hpp"
#include "common/log_records.hpp"
#include "common/start_fake_app.hpp"
#include "common/test_home.hpp"
#include "main/dispatch.hpp"
#include "main/main_window.hpp"
#include "webview/fake/fake_backend.hpp"
#include "webview/fake/fake_navigation.hpp"

namespace quillmar::commands::oauth {
namespace {

using webview::NewWindowAnswer;
using webview::PageLoad;

// Has neither a trailing slash nor a query, so the page load cases can append either and see which
// still counts as the redirect page.
const std::string kEpicRedirect = std::string("https://www.") + build_settings::kEpicWebDomain + "/id/api/redirect";

// A window made directly through the app, without the sign-in handlers. The popup test uses it to
// occupy labels in advance.
webview::WindowConfig plain_window(const std::string& label) {
    webview::WindowConfig c;
    c.label = label;
    c.url = "https://example.com/";
    return c;
}

// Starts an app on the fake backend with a main window and tears it down after each test. Tests
// open sign-in windows with open(), drive them through the fake's navigation, popup and page load
// helpers, then read what reached the main window from its messages. The fake is shared with the
// app's setup, so its window records show what the sign-in code asked for.
struct SignIn : ::testing::Test {
    // First, so the app is gone before the home and the state are.
    testing::TestHome home;
    testing::FreshState fresh;
    std::shared_ptr<webview::FakeBackend> fake = std::make_shared<webview::FakeBackend>();
    std::unique_ptr<webview::App> app;
    // On the fake everything runs on the test's thread, which plays the main thread.
    OnMainThread inline_main = [](const std::function<void()>& fn) { fn(); };

    void SetUp() override {
        webview::AppConfig c = testing::bridged_main_config("test.signin");
        webview::AppBuilder b;
        // Uses the main program's own window and menu handlers, so the Back item clicked in the
        // first test goes through the real menu handling.
        b.on_window_event(main_app::window_event_handler()).on_menu_event(main_app::handle_menu_event);
        testing::start_fake_app(b, std::move(c), *fake, app);
    }

    // With inline_main the window work runs inside this call, so the window exists, or the error
    // is known, by the time it returns.
    Status open(const std::string& url, const std::string& label, const std::string& param = "code",
                std::optional<std::string> verifier = std::nullopt) {
        return open_oauth_window(*app, {url, label, param, std::move(verifier)}, inline_main);
    }

    std::vector<std::string> labels() const { return app->window_labels(); }
    const std::vector<std::string>& main_messages() const { return fake->windows.at("main").messages; }
};

TEST_F(SignIn, OpensAWatchedWindowWithoutBridge) {
    // The blanks around the URL are trimmed before it is used, as the config below shows.
    ASSERT_TRUE(open("  https://discord.com/oauth2/authorize?x=1 \n", "oauth-discord-1").ok());
    const auto& w = fake->windows.at("oauth-discord-1");
    EXPECT_EQ(w.config.url, "https://discord.com/oauth2/authorize?x=1");
    EXPECT_EQ(w.config.title, "Sign in - Steam / Epic (Navigation \u2192 Back or Alt+Left)");
    // Counts bytes, not characters: the arrow takes three bytes in UTF-8, so the 54 characters
    // make 56.
    EXPECT_EQ(w.config.title.size(), 56u);
    EXPECT_EQ(w.config.width, 600);
    EXPECT_EQ(w.config.height, 700);
    EXPECT_FALSE(w.config.bridge);
    EXPECT_FALSE(w.context_menu);
    ASSERT_TRUE(w.config.hooks);
    EXPECT_EQ(w.config.hooks->init_scripts, std::vector<std::string>{std::string(context_menu_block_script())});
    ASSERT_TRUE(w.config.hooks->menu_bar);
    ASSERT_EQ(w.config.hooks->menu_bar->submenus.size(), 1u);
    const auto& nav = w.config.hooks->menu_bar->submenus[0];
    EXPECT_EQ(nav.text, "Navigation");
    ASSERT_EQ(nav.items.size(), 1u);
    // The item's id carries the window's label after a fixed prefix, which is how a click is led
    // back to the window whose history should go back.
    EXPECT_EQ(nav.items[0].id, "__oauthback__oauth-discord-1");
    EXPECT_EQ(nav.items[0].text, "Back");

    fake->window_menu_click("__oauthback__oauth-discord-1");
    EXPECT_EQ(fake->windows.at("oauth-discord-1").scripts, std::vector<std::string>{"try{history.back();}catch(e){}"});
}

TEST_F(SignIn, RefusesBadRequestsBeforeAnyWindow) {
    // Long enough for the store to keep, so a verifier missing after a refusal means it was never
    // stored, not that its length was refused.
    const std::string good(43, 'g');
    struct Case {
        std::string url, label, error;
        bool verifier_stored;
    };
    ASSERT_TRUE(open("https://example.com/", "oauth-busy-1").ok());
    const Case cases[] = {
        {" \t ", "oauth-e-1", "Empty URL.", false},
        {"HTTPS://example.com/", "oauth-e-2", "Only http(s) URLs are allowed.", false},
        {"ftp://example.com/", "oauth-e-3", "Only http(s) URLs are allowed.", false},
        // Passes the prefix test, then the parser refuses it: the verifier is kept.
        {"http://", "oauth-e-4", "empty host", true},
        {"https://example.com/", "main", "Window label main is reserved.", false},
        {"https://example.com/", "oauth-busy-1", "A window labelled oauth-busy-1 is already open.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A refusal must leave the set of windows as it was; for the busy label this also shows
        // that the window already open isn't closed.
        const auto before = labels();
        Status s = open(c.url, c.label, "code", good);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), c.error);
        EXPECT_EQ(labels(), before);
        // Taking the verifier both tells whether it was stored and clears the store for the tests
        // that follow.
        EXPECT_EQ(take_pkce_verifier(c.label).has_value(), c.verifier_stored);
    }
}

// Collects the window opening records from the log files that the router names for this event, so
// the test doesn't depend on which file that is. Without a logs folder the list is empty, and the
// caller's count then fails.
std::vector<Json> oauth_open_records() {
    std::vector<Json> out;
    auto dir = diagnostics::resolve_logs_dir();
    if (!dir) return out;
    for (int file : diagnostics::route_log_record("INFO", "shell.oauth", "oauth_window_open")) {
        for (Json& j : testing::log_records_at(*dir / diagnostics::kLogFileNames[file])) {
            if (j["event"] == "oauth_window_open") out.push_back(std::move(j));
        }
    }
    return out;
}

TEST_F(SignIn, EveryCallLogsItsOpeningWithANewIdButNeitherUrlNorVerifier) {
    ASSERT_EQ(testing::start_diagnostics(), "");
    // Records are counted from here, so earlier ones in the same files don't disturb the
    // comparison.
    const std::size_t before = oauth_open_records().size();
    const std::string verifier(60, 's');
    ASSERT_TRUE(open("https://example.com/?secret=u1", "oauth-log-1", "code", verifier).ok());
    // A blank URL is refused, yet the call still has to leave a record, so the logging must come
    // before the checks.
    ASSERT_FALSE(open("   ", "oauth-log-2", "steamLinked", verifier).ok());
    const auto records = oauth_open_records();
    ASSERT_EQ(records.size(), before + 2);
    std::set<std::string> ids;
    const std::pair<const char*, const char*> expected[] = {{"oauth-log-1", "code"}, {"oauth-log-2", "steamLinked"}};
    for (std::size_t i = 0; i < 2; ++i) {
        const Json& r = records[before + i];
        EXPECT_EQ(r["level"], "INFO");
        EXPECT_EQ(r["module"], "shell.oauth");
        EXPECT_FALSE(r.contains("error_code"));
        const Json& c = r["context"];
        // An exact count, so that a further context member, such as the URL, would fail the test.
        EXPECT_EQ(c.size(), 3u);
        EXPECT_EQ(c["windowLabel"], expected[i].first);
        EXPECT_EQ(c["codeParam"], expected[i].second);
        ids.insert(c["oauthCorrelationId"].get<std::string>());
        // Searches the text of the whole record, so the URL's secret and the verifier would be
        // found in whatever member they were put.
        EXPECT_EQ(r.dump().find("u1"), std::string::npos);
        EXPECT_EQ(r.dump().find(verifier), std::string::npos);
    }
    // The ids go into a set, so a size of two means the calls got different ones.
    EXPECT_EQ(ids.size(), 2u);
    for (const auto& id : ids) EXPECT_EQ(id.size(), 36u);
    (void)take_pkce_verifier("oauth-log-1");
}

// Follows one popup counter through a whole sign-in: numbers 0 and 1 go to real popups, refused
// schemes take none, 2 is lost to a label already in use, and 3 shows that the count went on.
TEST_F(SignIn, PopupsAreNumberedFromTheRootAndShareItsHandlers) {
    ASSERT_TRUE(open("https://example.com/", "oauth-p-1").ok());
    NewWindowAnswer a = webview::fake_open_popup(*fake, "oauth-p-1", "https://example.com/popup");
    ASSERT_EQ(a.kind, NewWindowAnswer::Kind::create);
    EXPECT_EQ(a.label, "oauth-p-1-nw-0");
    // A popup of a popup takes its label from the root, and its menu names itself.
    webview::WindowFeatures features;
    features.width = 400;
    features.height = 300;
    a = webview::fake_open_popup(*fake, "oauth-p-1-nw-0", "about:blank", features);
    ASSERT_EQ(a.kind, NewWindowAnswer::Kind::create);
    EXPECT_EQ(a.label, "oauth-p-1-nw-1");
    const auto& popup = fake->windows.at("oauth-p-1-nw-1");
    ASSERT_TRUE(popup.config.hooks && popup.config.hooks->popup);
    // The opener is the window that asked for the popup, although the new label is built from the
    // root's.
    EXPECT_EQ(popup.config.hooks->popup->opener_label, "oauth-p-1-nw-0");
    EXPECT_EQ(popup.config.width, 400);
    EXPECT_EQ(popup.config.title, std::string(kOAuthWindowTitle));
    EXPECT_EQ(popup.config.hooks->menu_bar->submenus[0].items[0].id, "__oauthback__oauth-p-1-nw-1");
    EXPECT_FALSE(popup.context_menu);
    EXPECT_FALSE(popup.config.bridge);

    // Other schemes get no window and use no number.
    for (const char* url : {"javascript:alert(1)", "data:text/html,x", "file:///etc/passwd", "steam://run/1"}) {
        // Denied rather than allowed: an allow would leave the opening to the engine.
        EXPECT_EQ(webview::fake_open_popup(*fake, "oauth-p-1", url).kind, NewWindowAnswer::Kind::deny) << url;
    }
    // A popup that cannot be built is left to the engine, and its number is used up.
    ASSERT_TRUE(app->create_window(plain_window("oauth-p-1-nw-2")).ok());
    // oauth-p-1-nw-2 is already taken by the plain window, so creating the popup fails and the
    // answer falls back to allow.
    EXPECT_EQ(webview::fake_open_popup(*fake, "oauth-p-1", "https://example.com/").kind, NewWindowAnswer::Kind::allow);
    a = webview::fake_open_popup(*fake, "oauth-p-1", "https://example.com/");
    EXPECT_EQ(a.label, "oauth-p-1-nw-3");

    // A callback caught in a popup is delivered under the root label and closes the family.
    ASSERT_TRUE(app->create_window(plain_window("oauth-p-12")).ok());
    EXPECT_FALSE(webview::fake_navigate(*fake, "oauth-p-1-nw-1",
                                          std::string(build_settings::kWebSiteUrl) + "/done?code=%20c1%20"));
    EXPECT_EQ(main_messages(),
              std::vector<std::string>{R"({"event":"oauth-code","payload":{"windowLabel":"oauth-p-1","code":"c1"}})"});
    // Closing goes by label, so the plain window named oauth-p-1-nw-2 goes with the family, while
    // oauth-p-12 stays because "-nw-" doesn't follow the root label in it.
    EXPECT_EQ(labels(), (std::vector<std::string>{"main", "oauth-p-12"}));
}

TEST_F(SignIn, PopupsPerWindowAreBounded) {
    ASSERT_TRUE(open("https://example.com/", "oauth-many-1").ok());
    for (std::size_t i = 0; i < kMaxOAuthPopups; ++i) {
        ASSERT_EQ(webview::fake_open_popup(*fake, "oauth-many-1", "https://example.com/").kind,
                  NewWindowAnswer::Kind::create);
    }
    // One popup past the limit is denied; with an allow the engine could still open it, and the
    // limit would mean nothing.
    EXPECT_EQ(webview::fake_open_popup(*fake, "oauth-many-1", "https://example.com/").kind, NewWindowAnswer::Kind::deny);
}

// The root and its popups share one delivered flag. Whichever window catches a callback first
// sends it, and later ones are cancelled without a message.
TEST_F(SignIn, ASecondCallbackAfterADeliveryIsCancelledSilently) {
    ASSERT_TRUE(open("https://example.com/", "oauth-twice-1", "code", std::string(50, 'v')).ok());
    ASSERT_EQ(webview::fake_open_popup(*fake, "oauth-twice-1", "https://example.com/").kind, NewWindowAnswer::Kind::create);
    // The popup's handler, kept past its close, stands for a callback caught while it closes.
    auto hooks = webview::fake_window_hooks(*fake, "oauth-twice-1-nw-0");
    // Delivers, and closes the root and its popup, so the next callback can reach the popup's
    // handler just through the hooks kept above.
    EXPECT_FALSE(webview::fake_navigate(*fake, "oauth-twice-1", "http://127.0.0.1:9/cb?code=one"));
    EXPECT_FALSE(hooks->navigation("http://127.0.0.1:9/cb?code=two"));
    ASSERT_EQ(main_messages().size(), 1u);
    // The verifier given to open() travels with the code, so the main window gets both in one
    // message.
    EXPECT_EQ(main_messages()[0], R"({"event":"oauth-code","payload":{"windowLabel":"oauth-twice-1","code":"one",)"
                                  R"("pkceVerifier":")" + std::string(50, 'v') + R"("}})");
    // A new call under the same label starts with a fresh flag.
    ASSERT_TRUE(open("https://example.com/", "oauth-twice-1").ok());
    // The first delivery closed the window, which frees its label. If the flag outlived that
    // window, this callback would be cancelled silently and the count below would stay at one.
    EXPECT_FALSE(webview::fake_navigate(*fake, "oauth-twice-1", "http://127.0.0.1:9/cb?code=three"));
    EXPECT_EQ(main_messages().size(), 2u);
}

TEST_F(SignIn, EpicBridgeRunsOnceTheRedirectPageHasLoaded) {
    ASSERT_TRUE(open("https://example.com/", "oauth-epic-1", "authorizationCode").ok());
    const std::string bridge(epic_bridge_script());
    // The script needs a finished load of exactly the redirect path on Epic's host. A trailing
    // slash makes it another path, while a query doesn't matter.
    const std::tuple<std::string, PageLoad, bool> cases[] = {
        {kEpicRedirect, PageLoad::started, false},
        {kEpicRedirect + "/", PageLoad::finished, false},
        {"https://example.com/id/api/redirect", PageLoad::finished, false},
        {kEpicRedirect + "?x=1", PageLoad::finished, true},
    };
    for (const auto& [url, event, runs] : cases) {
        SCOPED_TRACE(url);
        auto& scripts = fake->windows.at("oauth-epic-1").scripts;
        // The cases share one window, so a script recorded by an earlier case must be removed
        // before the next load.
        scripts.clear();
        webview::fake_page_load(*fake, "oauth-epic-1", url, event);
        EXPECT_EQ(scripts, runs ? std::vector<std::string>{bridge} : std::vector<std::string>{});
    }
}

TEST_F(SignIn, TheCommandRepliesFromItsTaskOnceTheWindowIsOpen) {
    // The reply is set through respond, which may run on the task's thread, so the mutex guards
    // the result while the test polls for it.
    struct Reply {
        std::mutex mu;
        std::optional<main_app::CommandResult> result;
    };
    auto call = [&](Json body) {
        // Shared ownership lets a reply that arrives after the deadline still write to a live
        // object, although call has returned by then.
        auto reply = std::make_shared<Reply>();
        main_app::CommandCall c;
        c.command = "open_oauth_window";
        c.body = std::move(body);
        c.context.app = app.get();
        c.respond = [reply](main_app::CommandResult r) {
            std::lock_guard l(reply->mu);
            reply->result = std::move(r);
        };
        const auto table = main_app::oauth_commands();
        // Expected to be true for the call without a url as well: the bad arguments are reported
        // through respond, not through this return value.
        EXPECT_TRUE(main_app::dispatch_invoke_with(table, c));
        // The task posts its window work to the main thread, played here by the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            // Runs before the lock is taken, because work run here might call respond on this
            // thread, and respond locks the same mutex.
            fake->drain();
            std::lock_guard l(reply->mu);
            // After ten seconds the loop gives up with an empty result, which the assertions of
            // the callers turn into a failure instead of a hang.
            if (reply->result || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::lock_guard l(reply->mu);
        return reply->result;
    };
    // A null pkceVerifier is accepted and means none.
    auto ok = call(Json{{"url", "https://example.com/"}, {"windowLabel", "oauth-cmd-1"}, {"codeQueryParam", "code"},
                        {"pkceVerifier", nullptr}});
    ASSERT_TRUE(ok && ok->ok());
    // Success has no value of its own, so the reply is JSON null.
    EXPECT_EQ(ok->value(), OrderedJson(nullptr));
    EXPECT_TRUE(app->get_window("oauth-cmd-1"));

    auto missing = call(Json{{"windowLabel", "oauth-cmd-2"}, {"codeQueryParam", "code"}});
    ASSERT_TRUE(missing && !missing->ok());
    // The message must name both the absent argument and the command; its exact wording is left
    // open.
    EXPECT_NE(missing->error().find("url"), std::string::npos);
    EXPECT_NE(missing->error().find("open_oauth_window"), std::string::npos);
}

}  // namespace
}  // namespace quillmar::commands::oauth
