/*
 * Builds applications through AppBuilder on a FakeBackend, then plays the user and the system
 * through that fake (closing windows, clicking the tray, letting time pass, starting a second
 * process) and checks what reaches the application's handlers. The fixture holds the shared pair
 * of `fake` and `app`; handlers go onto the builder, and faults onto the fake, before start() uses
 * them. Queued work waits for fake->drain() and timed work for fake->pass_time(), so a test
 * decides when it runs. Tests about a refused or handed-over start call build() themselves and
 * look at its result.
 */
#include <gtest/gtest.h>

#include <thread>

#include "webview/app.hpp"
#include "webview/backend.hpp"
#include "webview/fake/fake_backend.hpp"
#include "common/fake_app.hpp"
#include "common/start_fake_app.hpp"

namespace quillmar::webview {
namespace {

using testing::kOrigin;

// The permission check admits calls from the window main while it shows a page of the app's own
// origin; another window or a foreign page is refused. Relies on bridged_main_config() defining at
// least one window, since it writes to windows[0].
AppConfig one_window_config() {
    AppConfig c = testing::bridged_main_config("test.app");
    c.windows[0].title = "Main";
    c.permission_check = [](const CallOrigin& o) { return o.window_label == "main" && is_app_origin(o.origin); };
    return c;
}

// Hides the base class's start() with one whose config may be left out, so a test names a config
// just where it differs from one_window_config().
struct Fixture : testing::FakeAppTest {
    void start(AppBuilder& b, AppConfig c = one_window_config()) { FakeAppTest::start(b, std::move(c)); }
};

using AppFake = Fixture;

TEST_F(AppFake, CreatesConfiguredWindowsBeforeSetupAndResolvesPageUrls) {
    std::vector<std::string> seen_at_setup;
    AppBuilder b;
    // The labels are copied while setup runs. Looking after start() would not tell whether the
    // window came before or after setup.
    b.setup([&](App& a) { seen_at_setup = a.window_labels(); });
    start(b);
    EXPECT_EQ(seen_at_setup, std::vector<std::string>{"main"});
    EXPECT_EQ(fake->windows.at("main").config.url, kOrigin + "/index.html");
    EXPECT_TRUE(fake->windows.at("main").config.bridge);
}

TEST_F(AppFake, WindowsAreFoundByLabelAtTheTimeOfUse) {
    AppBuilder b;
    start(b);
    auto w = app->get_window("main");
    ASSERT_TRUE(w);
    // Labels are compared whole and with case: neither another spelling nor a longer name finds
    // main.
    EXPECT_FALSE(app->get_window("Main"));
    EXPECT_FALSE(app->get_window("main2"));
    ASSERT_TRUE(w->hide().ok());
    EXPECT_EQ(*w->is_visible(), false);
    ASSERT_TRUE(w->minimize().ok());
    EXPECT_EQ(*w->is_minimized(), true);
    ASSERT_TRUE(w->show().ok());
    ASSERT_TRUE(w->unminimize().ok());
    ASSERT_TRUE(w->set_focus().ok());
    ASSERT_TRUE(w->set_default_context_menu_enabled(false).ok());
    // The list begins with the window made at start, and the is_visible() and is_minimized()
    // queries between the calls leave no record in it.
    EXPECT_EQ(fake->ops, (std::vector<std::string>{"create main", "hide main", "minimize main", "show main",
                                                   "unminimize main", "focus main", "context-menu-off main"}));
    fake->user_closes("main");
    EXPECT_FALSE(app->get_window("main"));
    EXPECT_FALSE(w->show().ok());  // the handle outlived its window
    EXPECT_EQ(w->show().error(), "window main not found");
    // A query on a closed window fails instead of answering false, so a caller can tell a window
    // that is gone from one that is hidden.
    for (const Result<bool>& query : {w->is_visible(), w->is_minimized(), w->is_maximized()}) {
        ASSERT_FALSE(query.ok());
        EXPECT_EQ(query.error(), "window main not found");
    }
    EXPECT_EQ(w->eval("1").error(), "window main not found");
}

TEST_F(AppFake, CloseRequestCanBePreventedPerWindow) {
    std::vector<std::string> destroyed;
    AppBuilder b;
    // One handler hears the events of all windows, so it has to look at the label itself. For main
    // it prevents the close and hides the window; for signin it does nothing, and the close goes
    // through.
    b.on_window_event([&](Window& w, WindowEvent& e) {
        if (e.kind == WindowEvent::Kind::destroyed) destroyed.push_back(w.label());
        if (w.label() == "main" && e.kind == WindowEvent::Kind::close_requested) {
            e.prevent_close();
            (void)w.hide();
        }
    });
    start(b);
    WindowConfig other;
    other.label = "signin";
    other.url = "https://example.com/";
    ASSERT_TRUE(app->create_window(other).ok());
    fake->user_closes("main");
    fake->user_closes("signin");
    EXPECT_TRUE(app->get_window("main"));
    EXPECT_FALSE(fake->windows.at("main").visible);
    EXPECT_FALSE(app->get_window("signin"));
    // The handler notes a destroyed window whatever its label, so this also shows that main was
    // never destroyed, just hidden.
    EXPECT_EQ(destroyed, std::vector<std::string>{"signin"});
    EXPECT_EQ(fake->windows.at("main").config.url, kOrigin + "/index.html");
}

TEST_F(AppFake, RefusesALabelInUseAndReusesItOnceClosed) {
    AppBuilder b;
    start(b);
    WindowConfig w;
    w.label = "main";
    // main came from the config, not from create_window(), so configured and later windows share
    // one set of labels.
    auto r = app->create_window(w);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "a window labelled main already exists");
    w.label = "";
    EXPECT_FALSE(app->create_window(w).ok());
    w.label = "signin";
    ASSERT_TRUE(app->create_window(w).ok());
    fake->user_closes("signin");
    EXPECT_TRUE(app->create_window(w).ok());
}

TEST_F(AppFake, BuildRejectsBadConfigurations) {
    // Each row takes a working setup and spoils one thing, in the builder or in the config, so the
    // message can have no other cause. In "state of type i" the i is the name that GCC and Clang
    // give to int, so this text depends on the compiler. A plugin's own error is prefixed with its
    // name: "no key" becomes "plugin updater: no key".
    struct Case {
        const char* name;
        std::function<void(AppBuilder&, AppConfig&)> prepare;
        const char* error;
    } cases[] = {
        {"repeated label", [](AppBuilder&, AppConfig& c) { c.windows.push_back(c.windows[0]); },
         "window label main is defined twice"},
        {"empty label", [](AppBuilder&, AppConfig& c) { c.windows[0].label = ""; }, "a window definition needs a label"},
        {"state twice",
         [](AppBuilder& b, AppConfig&) { b.manage(std::make_shared<int>(1)).manage(std::make_shared<int>(2)); },
         "state of type i is already managed"},
        {"plugin fails",
         [](AppBuilder& b, AppConfig&) { b.plugin({"updater", [](App&) -> Status { return err("no key"); }, nullptr}); },
         "plugin updater: no key"},
    };
    for (auto& c : cases) {
        // Builder and config are new for each row because prepare() changes them and build() takes
        // the config over.
        AppBuilder b;
        AppConfig cfg = one_window_config();
        c.prepare(b, cfg);
        auto f = std::make_shared<FakeBackend>();
        auto r = b.build(std::move(cfg), f->backend());
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
    }
    auto f = std::make_shared<FakeBackend>();
    // An error of the backend itself comes back from build() word for word, without a prefix.
    f->start_error = "cannot open display";
    AppBuilder b;
    auto r = b.build(one_window_config(), f->backend());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "cannot open display");
}

TEST_F(AppFake, RecordsPartsInRegistrationOrderAndLendsState) {
    struct Db {
        int v = 7;
    };
    AppBuilder b;
    b.single_instance([](App&, const SecondInstance&) {})
        .on_window_event([](Window&, WindowEvent&) {})
        .on_menu_event([](App&, const MenuEvent&) {})
        .plugin({"deep-link", nullptr, nullptr})
        .manage(std::make_shared<Db>())
        .setup([](App&) {})
        .invoke_handler([](Invoke&) { return false; });
    // One name for each registration, in the order of the calls above: the plugin is the fourth
    // call, hence index 3, and the state follows at 4.
    const auto& parts = b.parts();
    ASSERT_EQ(parts.size(), 7u);
    EXPECT_EQ(parts[0], "single-instance");
    EXPECT_EQ(parts[3], "plugin:deep-link");
    EXPECT_TRUE(parts[4].starts_with("state:"));
    EXPECT_EQ(parts[6], "invoke-handler");
    start(b);
    ASSERT_NE(app->state<Db>(), nullptr);
    EXPECT_EQ(app->state<Db>()->v, 7);
    // State is found by its type. A type that was never managed gives a null pointer, which
    // callers have to check for.
    EXPECT_EQ(app->state<int>(), nullptr);
}

TEST_F(AppFake, TrayMenuReachesTrayHandlerAndMenuListener) {
    std::vector<std::string> got;
    AppBuilder b;
    b.on_menu_event([&](App&, const MenuEvent& e) { got.push_back("app " + e.id); });
    start(b);
    // The tray has its own menu handler besides the one for the whole application. A click on a
    // tray item runs the tray's first and then the application's, while a click in a window's menu
    // reaches the application's alone.
    TrayConfig t;
    t.tooltip = "Tip";
    // Dereferencing without a check is fine for this menu: its ids are distinct and neither ids
    // nor texts are empty, which is what make_menu() demands.
    t.menu = *make_menu({{"a", "A"}, {"b", "B"}});
    t.on_menu_event = [&](App&, const MenuEvent& e) { got.push_back("tray " + e.id); };
    t.on_tray_event = [&](TrayIcon& icon, const TrayIconEvent& e) {
        got.push_back(icon.id() + (e.kind == TrayIconEvent::Kind::double_click ? " double" : " click"));
    };
    auto id = app->create_tray(std::move(t));
    ASSERT_TRUE(id.ok()) << id.error();
    fake->tray_menu_click("b", *id);
    fake->tray_click({TrayIconEvent::Kind::double_click, MouseButton::left, ButtonState::up}, *id);
    fake->window_menu_click("x");
    EXPECT_EQ(got, (std::vector<std::string>{"tray b", "app b", "tray-1 double", "app x"}));
}

TEST_F(AppFake, TrayFailuresAreReported) {
    AppBuilder b;
    start(b);
    TrayConfig bad;
    // 32 x 32 pixels at 4 bytes each need 4096 bytes, and 100 are given.
    bad.icon = Image{32, 32, std::vector<std::uint8_t>(100)};
    auto r = app->create_tray(bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "tray icon image of 32x32 needs 4096 RGBA bytes, got 100");
    // Set after the first refusal, so that one came from the size check and not from the backend.
    // The second config has no icon of its own and gets as far as the backend.
    fake->tray_error = "no system tray host on this display";
    r = app->create_tray(TrayConfig{});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "no system tray host on this display");
}

TEST(Menu, RefusesEmptyAndRepeatedIds) {
    EXPECT_TRUE(make_menu({{"a", "A"}, {"b", "B"}}).ok());
    // With an empty id there is nothing to name the item by; the other two messages name the id.
    EXPECT_EQ(make_menu({{"", "A"}}).error(), "a menu item needs an id");
    EXPECT_EQ(make_menu({{"a", ""}}).error(), "menu item a needs a text");
    EXPECT_EQ(make_menu({{"a", "A"}, {"a", "B"}}).error(), "menu item id a is used twice");
}

TEST_F(AppFake, ExitStopsTheLoopWithItsCode) {
    AppBuilder b;
    // The exit is asked for during setup, before any event was handled, and its code must not be
    // lost.
    b.setup([](App& a) { a.exit(3); });
    start(b);
    EXPECT_EQ(fake->exit_code, 3);
}

TEST_F(AppFake, EmitSendsOneJsonMessageAsData) {
    AppBuilder b;
    start(b);
    // The text holds a quote, a closing parenthesis and a script end tag, which would end a string
    // or a script element if it were pasted into page code. It has to come back from the JSON
    // parser unchanged.
    app->emit_to("main", "oauth-code", Json{{"code", "a\");alert(1);//</script>"}});
    app->emit_to("gone", "oauth-code", Json::object());  // silent no-op
    // A reference, not a copy, so the message sent further down shows up in it as well.
    const auto& msgs = fake->windows.at("main").messages;
    ASSERT_EQ(msgs.size(), 1u);
    auto v = Json::parse(msgs[0]);
    EXPECT_EQ(v["event"], "oauth-code");
    EXPECT_EQ(v["payload"]["code"], "a\");alert(1);//</script>");

    // A sorted payload is written in ascending member order at every depth, after "event".
    app->emit_to("main", "e", Json{{"z", 1}, {"a", {{"y", 1}, {"b", 2}}}});
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1], R"({"event":"e","payload":{"a":{"b":2,"y":1},"z":1}})");
}

TEST_F(AppFake, RunOnMainThreadQueuesFromAnyThread) {
    AppBuilder b;
    start(b);
    int ran = 0;
    // The thread is joined before the counter is read. A count of 0 then means that the work was
    // queued and not run on the calling thread, and the test and the thread never touch the
    // counter at the same time.
    std::thread t([&] { app->run_on_main_thread([&] { ++ran; }); });
    t.join();
    EXPECT_EQ(ran, 0);
    fake->drain();
    EXPECT_EQ(ran, 1);
    app->run_on_main_thread([] { throw std::runtime_error("boom"); });  // reported, not rethrown
    fake->drain();
}

TEST_F(AppFake, RunAfterWaitsItsTimeAndNeverReachesAGoneApp) {
    AppBuilder b;
    start(b);
    std::vector<std::string> ran;
    app->run_after(std::chrono::milliseconds(300), [&] { ran.push_back("300"); });
    app->run_after(std::chrono::milliseconds(100), [&] { ran.push_back("100"); });
    app->run_after(std::chrono::milliseconds(200), [] { throw std::runtime_error("boom"); });  // reported
    // One millisecond short of the earliest timer. The next step makes 300 ms in all and brings
    // all three due in order of their delays, not of their registration: 100, then the one that
    // throws at 200, then 300, which must still run.
    fake->pass_time(std::chrono::milliseconds(99));
    EXPECT_TRUE(ran.empty());
    fake->pass_time(std::chrono::milliseconds(201));
    EXPECT_EQ(ran, (std::vector<std::string>{"100", "300"}));

    app->run_after(std::chrono::milliseconds(50), [&] { ran.push_back("late"); });
    // The timer is still pending when the application goes. The fake lives on and reaches the due
    // time, and the callback must not run then.
    app.reset();
    fake->pass_time(std::chrono::milliseconds(50));
    EXPECT_EQ(ran.size(), 2u);
}

// The system's request to end reaches the application's handler, every time, once one is
// registered; without one the backend is not asked to take such requests at all.
TEST_F(AppFake, EndRequestsReachTheirHandler) {
    AppBuilder plain;
    start(plain);
    EXPECT_FALSE(fake->system_asks_to_end());

    // The first application is destroyed before its backend is replaced; start() then builds the
    // second one on the new fake.
    app.reset();
    fake = std::make_shared<FakeBackend>();
    int asked = 0;
    AppBuilder b;
    // Throws on each call, after its work is done. The first call leaves no exit code, the second
    // calls exit(0) before it throws, and both times the backend still gets its answer.
    b.on_end_requested([&](App& a) {
        if (++asked == 2) a.exit(0);
        throw std::runtime_error("reported, never reaching the backend");
    });
    EXPECT_EQ(b.parts(), std::vector<std::string>{"end-request"});
    start(b);
    EXPECT_TRUE(fake->system_asks_to_end());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(fake->exit_code);
    EXPECT_TRUE(fake->system_asks_to_end());
    EXPECT_EQ(fake->exit_code, 0);
}

// ---- single instance ------------------------------------------------------------------------

TEST_F(AppFake, SecondStartHandsOverAndRunsNothing) {
    fake->instance_role = InstanceRole::handed_over;
    bool setup_ran = false;
    AppBuilder b;
    b.args({"/usr/bin/quillmar", "quillmar://open/x"}).single_instance([](App&, const SecondInstance&) {}).setup(
        [&](App&) { setup_ran = true; });
    // Handing over counts as success, not as an error: the caller learns of it from handed_over(),
    // and run() returns 0 without having started the backend.
    auto built = b.build(one_window_config(), fake->backend());
    ASSERT_TRUE(built.ok());
    EXPECT_TRUE((*built)->handed_over());
    EXPECT_EQ((*built)->run(), 0);
    EXPECT_FALSE(setup_ran);
    EXPECT_FALSE(fake->started);
    EXPECT_TRUE(fake->windows.empty());
    ASSERT_TRUE(fake->handed_over);
    // The whole command line is sent, program path included, together with a working folder. Deep
    // link handling skips the first argument, so the path must stay in its place.
    EXPECT_EQ(fake->handed_over->argv, (std::vector<std::string>{"/usr/bin/quillmar", "quillmar://open/x"}));
    EXPECT_FALSE(fake->handed_over->cwd.empty());
    EXPECT_EQ(fake->instance_identifier, "test.app");
}

TEST_F(AppFake, FirstInstanceGetsTheCallbackOnTheMainThread) {
    std::vector<SecondInstance> got;
    std::thread::id cb_thread;
    AppBuilder b;
    b.single_instance([&](App&, const SecondInstance& s) {
        got.push_back(s);
        cb_thread = std::this_thread::get_id();
    });
    start(b);
    fake->second_start({{"/bin/q", "--x"}, "/tmp"});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].argv, (std::vector<std::string>{"/bin/q", "--x"}));
    EXPECT_EQ(got[0].cwd, "/tmp");
    // The test's own thread plays the main thread here, so the callback has to have run on it.
    EXPECT_EQ(cb_thread, std::this_thread::get_id());
}

TEST_F(AppFake, AutomatedFirstInstanceStillHearsLaterStarts) {
    std::vector<SecondInstance> got;
    AppBuilder b;
    // The flag does not switch the guard off: the identifier still reaches the backend, and a
    // later start is passed on to this process.
    b.args({"q", "--automation"}).single_instance([&](App&, const SecondInstance& s) { got.push_back(s); });
    start(b);
    EXPECT_EQ(fake->instance_identifier, "test.app");
    fake->second_start({{"/bin/q", "quillmar:/sessions/"}, "/"});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].argv, (std::vector<std::string>{"/bin/q", "quillmar:/sessions/"}));
}

TEST_F(AppFake, AutomationNeverHandsOverAndAGuardFailureDoesNotStopItsStartUp) {
    // Another instance holds the guard: the automated process starts anyway and sends nothing.
    fake->instance_role = InstanceRole::handed_over;
    AppBuilder b;
    b.args({"q", "--automation"}).single_instance([](App&, const SecondInstance&) {});
    start(b);
    EXPECT_TRUE(app->automation());
    EXPECT_FALSE(app->handed_over());
    // The flag is also handed to the backend in its start options, not just kept in the
    // application.
    EXPECT_TRUE(fake->started->automation);
    EXPECT_FALSE(fake->handed_over);

    auto f2 = std::make_shared<FakeBackend>();
    // An ordinary start ends on an error of the guard; under --automation the same kind of error
    // is passed over, and build() succeeds and starts the backend.
    f2->instance_error = "socket path too long";
    AppBuilder b2;
    b2.args({"q", "--automation"}).single_instance([](App&, const SecondInstance&) {});
    auto built = b2.build(one_window_config(), f2->backend());
    ASSERT_TRUE(built.ok()) << built.error();
    EXPECT_TRUE(f2->started);
}

// A start that cannot tell whether it is the first (the running one does not answer, the
// guard's folder is not private) ends with the reason, before it opens a window.
TEST_F(AppFake, AGuardFailureEndsAStartBeforeItRuns) {
    fake->instance_error = "the program is already running but did not take this start's command line within 5000 ms";
    AppBuilder b;
    b.args({"q", "quillmar://x"}).single_instance([](App&, const SecondInstance&) {});
    auto config = one_window_config();
    // The folder has to reach the backend even though the guard then fails, as the last check of
    // this test shows.
    config.instance_fallback_dir = "/data/Quillmar";
    auto built = b.build(std::move(config), fake->backend());
    ASSERT_FALSE(built.ok());
    EXPECT_NE(built.error().find("already running but did not take"), std::string::npos) << built.error();
    // The guard is asked before the backend is started, so a failure leaves nothing to undo: no
    // window was made.
    EXPECT_FALSE(fake->started);
    EXPECT_TRUE(fake->windows.empty());
    EXPECT_EQ(fake->instance_fallback_dir, std::filesystem::path("/data/Quillmar"));
}

}  // namespace
}  // namespace quillmar::webview
