// The window, tray, menu, second-instance and setup rules, on the recording fake backend.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "diagnostics/log_writer.hpp"
#include "main/assembly.hpp"
#include "common/fake_app.hpp"
#include "common/log_records.hpp"
#include "common/start_fake_app.hpp"
#include "common/test_home.hpp"
#include "main/main_window.hpp"
#include "main/shell_context.hpp"
#include "common/temp_dir.hpp"
#include "main/tray.hpp"
#include "offline_store/offline_db.hpp"
#include "webview/fake/fake_backend.hpp"

namespace quillmar::main_app {
namespace {

using webview::ButtonState;
using webview::MouseButton;
using webview::TrayIconEvent;
using Ops = std::vector<std::string>;

const std::string kOrigin(webview::kAppOrigin);
// What the page of "main" is sent when closing the window is to end the program.
const std::string kAskToQuit = R"(emit main {"event":"quit-requested","payload":null})";

// Holds one app on the fake backend. start() assembles the app and runs it against fake; a test
// then acts as the user or the system through fake and compares the text lines that the app's
// calls left in fake->ops. Tests with several rounds put a new FakeBackend in place before start()
// and reset app after the round, so no window, tray or exit code carries over. fake is declared
// before app, so the app is destroyed first.
struct Shell : ::testing::Test {
    // First, so the app and its parts are gone before the home and the state are.
    testing::TestHome home;
    testing::FreshState fresh;
    std::shared_ptr<webview::FakeBackend> fake = std::make_shared<webview::FakeBackend>();
    std::unique_ptr<webview::App> app;
    std::vector<std::vector<std::string>> deep_link_calls;
    Ops log;  // deep-link calls and fake ops interleaved, for ordering checks
    testing::LogRecordsSince startup_log{{}, "startup.log"};

    // Starts from the program's own window configuration and adds a second window with a sign-in
    // label. The icon is replaced by a plain one of 32 x 32 pixels at 4 bytes each, 4096 bytes of
    // 0x7f, so a test can recognise it in the tray; without with_icon there is none at all.
    webview::AppConfig config(bool with_icon = true) {
        webview::AppConfig c = build_shell_context().app;
        webview::WindowConfig signin;
        signin.label = "qm-discord-signin";
        signin.url = "https://example.test/";
        c.windows.push_back(signin);
        c.default_window_icon = std::nullopt;
        if (with_icon) c.default_window_icon = webview::Image{32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 0x7f)};
        return c;
    }

    // Diagnostics must be running before the app is assembled and set up, because the setup steps
    // write records. The ASSERT returns from start() alone, so a caller goes on after a failure
    // here.
    void start(SetupCapture flags = {}, bool with_icon = true, bool deep_links = true) {
        ASSERT_EQ(testing::start_diagnostics(), "");
        AssemblyParts parts;
        parts.argv = {"/opt/quillmar/quillmar"};
        parts.flags = flags;
        parts.offline_db = std::make_shared<offline_store::OfflineDb>(offline_store::OfflineKey{});
        if (deep_links) {
            auto service = std::make_shared<DeepLinkService>();
            service->plugin = webview::Plugin{"deep-link", nullptr, nullptr};
            // Adds a line to the fake's own ops as well as keeping the arguments, so a test can
            // see where the handover falls among the window calls. It uses the member fake at the
            // time of the call, which is the backend of the current round.
            service->handle_cli_args = [this](webview::App&, const std::vector<std::string>& argv) {
                deep_link_calls.push_back(argv);
                fake->ops.push_back("deep-link");
            };
            parts.deep_links = service;
        }
        webview::AppBuilder b = assemble_app(std::move(parts));
        testing::start_fake_app(b, config(with_icon), *fake, app);
    }
    // The ops recorded from now on.
    std::size_t mark() const { return fake->ops.size(); }
    // Works from an index rather than an iterator, since ops grows between mark() and here and may
    // move its storage.
    Ops since(std::size_t m) const { return Ops(fake->ops.begin() + static_cast<std::ptrdiff_t>(m), fake->ops.end()); }
};

// Looks at the builder alone; no app is built. The twelve parts are four handlers, four plugins,
// two states, the setup step and the invoke handler. The deep-link plugin comes ahead of the three
// from parts.plugins, which keep the order they were given in.
TEST_F(Shell, PartsAreRegisteredInOrder) {
    AssemblyParts parts;
    parts.offline_db = std::make_shared<offline_store::OfflineDb>(offline_store::OfflineKey{});
    auto service = std::make_shared<DeepLinkService>();
    service->plugin = webview::Plugin{"deep-link", nullptr, nullptr};
    parts.deep_links = service;
    parts.plugins = {{"notification", nullptr, nullptr}, {"updater", nullptr, nullptr}, {"process", nullptr, nullptr}};
    webview::AppBuilder b = assemble_app(std::move(parts));
    const Ops& order = b.parts();
    ASSERT_EQ(order.size(), 12u);
    EXPECT_EQ(order[0], "single-instance");
    EXPECT_EQ(order[1], "window-event");
    EXPECT_EQ(order[2], "menu-event");
    EXPECT_EQ(order[3], "end-request");
    EXPECT_EQ(order[4], "plugin:deep-link");
    EXPECT_EQ(order[5], "plugin:notification");
    EXPECT_EQ(order[6], "plugin:updater");
    EXPECT_EQ(order[7], "plugin:process");
    EXPECT_TRUE(order[8].starts_with("state:")) << order[8];
    // States are listed under a longer text that contains the type's name, so only that part is
    // compared.
    EXPECT_NE(order[8].find("OfflineDb"), std::string::npos) << order[8];
    EXPECT_NE(order[9].find("ProcessSnapshotCache"), std::string::npos) << order[9];
    EXPECT_EQ(order[10], "setup");
    EXPECT_EQ(order[11], "invoke-handler");
}

// Hiding keeps the window and the program alive, so main stays in the backend's map and no exit
// code is set. The sign-in window is destroyed and leaves the map, while main can still be found.
TEST_F(Shell, ClosingMainOnlyHidesItAndSignInWindowsCloseForGood) {
    start();
    auto m = mark();
    fake->user_closes("main");
    EXPECT_EQ(since(m), (Ops{"hide main"}));
    EXPECT_TRUE(fake->windows.count("main"));
    EXPECT_FALSE(fake->exit_code);

    m = mark();
    fake->user_closes("qm-discord-signin");
    EXPECT_EQ(since(m), (Ops{"destroy qm-discord-signin"}));
    EXPECT_FALSE(fake->windows.count("qm-discord-signin"));
    EXPECT_TRUE(app->get_window("main"));
}

// With no tray icon, closing the window is the way to quit: the page is asked first (it ends a
// running game's play session, then the program); a second close while it has not done so quits
// at once, so a page that cannot answer never keeps the program running.
TEST_F(Shell, WithoutTrayClosingMainQuits) {
    // Must be set before start(), because the tray is installed during setup. The failure is also
    // printed to stderr, which is why the start is captured.
    fake->tray_error = "no system tray host on this display";
    ::testing::internal::CaptureStderr();
    start();
    (void)::testing::internal::GetCapturedStderr();
    auto m = mark();
    fake->user_closes("main");
    EXPECT_EQ(since(m), (Ops{kAskToQuit}));
    // Asking the page changes nothing about the window: it stays visible and is not minimised
    // while the page does its work.
    EXPECT_TRUE(fake->windows.at("main").visible);
    EXPECT_FALSE(fake->windows.at("main").minimized);
    EXPECT_FALSE(fake->exit_code);

    m = mark();
    fake->user_closes("main");
    EXPECT_EQ(since(m), (Ops{"quit 0"}));
    EXPECT_EQ(fake->exit_code, std::optional<int>(0));
}

TEST_F(Shell, TrayHostGoingAwayKeepsMainReachable) {
    start();
    fake->user_closes("main");
    ASSERT_FALSE(fake->windows.at("main").visible);

    // The panel goes: the hidden window comes back, minimised, to the task bar.
    auto m = mark();
    fake->tray_host(false);
    // Minimised before it is shown, so it turns up in the task bar without first opening over the
    // user's other windows.
    EXPECT_EQ(since(m), (Ops{"minimize main", "show main"}));
    EXPECT_TRUE(fake->windows.at("main").visible);
    EXPECT_TRUE(fake->windows.at("main").minimized);
    EXPECT_FALSE(app->tray_shown());

    // While it is gone, closing asks the page to quit; a window already shown is left as it is.
    ASSERT_TRUE(app->get_window("main")->unminimize().ok());
    m = mark();
    fake->user_closes("main");
    fake->tray_host(false);
    EXPECT_EQ(since(m), (Ops{kAskToQuit}));

    // A host takes the icon up again: nothing moves, and the quit asked for still stands, so the
    // next close ends the program rather than hiding the window.
    m = mark();
    fake->tray_host(true);
    EXPECT_EQ(since(m), Ops{});
    EXPECT_TRUE(app->tray_shown());
    EXPECT_FALSE(fake->exit_code);
    fake->user_closes("main");
    EXPECT_EQ(since(m), (Ops{"quit 0"}));
}

TEST_F(Shell, SetupTurnsOffTheContextMenuAndInstallsTheTray) {
    start();
    EXPECT_FALSE(fake->windows.at("main").context_menu);
    EXPECT_TRUE(fake->windows.at("qm-discord-signin").context_menu) << "sign-in windows do that themselves";
    ASSERT_EQ(fake->trays.size(), 1u);
    const webview::TrayConfig& t = fake->trays[0];
    EXPECT_EQ(t.tooltip, "Quillmar");
    // A left click brings the window up by itself, as TrayClicks checks, so it must not open the
    // menu too.
    EXPECT_FALSE(t.show_menu_on_left_click);
    ASSERT_TRUE(t.menu);
    ASSERT_EQ(t.menu->items.size(), 2u);
    // These ids are what a menu click hands back, and TrayMenu relies on the same two strings.
    EXPECT_EQ(t.menu->items[0].id, "qm_tray_show");
    EXPECT_EQ(t.menu->items[0].text, "Show Quillmar");
    EXPECT_EQ(t.menu->items[1].id, "qm_tray_quit");
    EXPECT_EQ(t.menu->items[1].text, "Quit Quillmar");
    EXPECT_TRUE(t.menu->items[0].enabled && t.menu->items[1].enabled);
    ASSERT_TRUE(t.icon);
    EXPECT_EQ(t.icon->width, 32u);
    EXPECT_EQ(t.icon->rgba, std::vector<std::uint8_t>(32 * 32 * 4, 0x7f));
}

// A missing icon is not a failure: the tray is still installed, just without an image.
TEST_F(Shell, TrayWithoutWindowIconHasNoImage) {
    start({}, /*with_icon=*/false);
    ASSERT_EQ(fake->trays.size(), 1u);
    EXPECT_FALSE(fake->trays[0].icon);
}

TEST_F(Shell, TrayClicks) {
    start();
    // Only the left button counts, and only on release or double click. A plain click comes as a
    // press and a release, so reacting to the press as well would show the window twice.
    struct Case {
        TrayIconEvent event;
        bool shows;
    } cases[] = {
        {{TrayIconEvent::Kind::click, MouseButton::left, ButtonState::up}, true},
        {{TrayIconEvent::Kind::double_click, MouseButton::left, ButtonState::up}, true},
        {{TrayIconEvent::Kind::click, MouseButton::left, ButtonState::down}, false},
        {{TrayIconEvent::Kind::click, MouseButton::right, ButtonState::up}, false},
        {{TrayIconEvent::Kind::click, MouseButton::middle, ButtonState::up}, false},
        {{TrayIconEvent::Kind::double_click, MouseButton::right, ButtonState::up}, false},
        {{TrayIconEvent::Kind::enter}, false},
        {{TrayIconEvent::Kind::move}, false},
        {{TrayIconEvent::Kind::leave}, false},
    };
    for (const auto& c : cases) {
        // Each case begins hidden and minimised, so the state checked afterwards comes from this
        // event and not from the case before.
        ASSERT_TRUE(app->get_window("main")->hide().ok());
        ASSERT_TRUE(app->get_window("main")->minimize().ok());
        auto m = mark();
        fake->tray_click(c.event);
        if (c.shows) {
            // All three calls are needed: a window can be hidden and minimised at once, and being
            // visible does not give it the focus.
            EXPECT_EQ(since(m), (Ops{"show main", "unminimize main", "focus main"}));
            EXPECT_TRUE(fake->windows.at("main").visible);
            EXPECT_FALSE(fake->windows.at("main").minimized);
            EXPECT_TRUE(fake->windows.at("main").focused);
        } else {
            EXPECT_EQ(since(m), Ops{}) << int(c.event.kind) << " " << int(c.event.button);
        }
    }
}

TEST_F(Shell, TrayMenu) {
    start();
    fake->user_closes("main");
    auto m = mark();
    fake->tray_menu_click("qm_tray_show");
    EXPECT_EQ(since(m), (Ops{"show main", "unminimize main", "focus main"}));

    // Menu ids are compared whole and by exact case, so a trailing space, an added underscore or
    // an empty id does nothing, and above all does not quit.
    for (const char* other : {"QM_TRAY_QUIT", "qm_tray_quit ", "qm_tray_show_", ""}) {
        m = mark();
        fake->tray_menu_click(other);
        EXPECT_EQ(since(m), Ops{}) << other;
    }
    EXPECT_FALSE(fake->exit_code);

    m = mark();
    fake->tray_menu_click("qm_tray_quit");
    EXPECT_EQ(since(m), (Ops{kAskToQuit}));
}

// The tray's Quit and the system's requests to end (a logout or shutdown, the terminal) quit as
// closing the window does where no tray icon is shown: the page is asked first (it ends a running
// game's play session, then the program), and a second request of any kind quits at once.
TEST_F(Shell, EveryWayToQuitAsksThePageFirstAndASecondQuitsAtOnce) {
    struct Request {
        const char* name;
        std::function<void(webview::FakeBackend&)> make;
    };
    const Request requests[] = {
        {"the tray's Quit", [](webview::FakeBackend& f) { f.tray_menu_click("qm_tray_quit"); }},
        {"the system's request to end", [](webview::FakeBackend& f) { ASSERT_TRUE(f.system_asks_to_end()); }},
        {"closing the window", [](webview::FakeBackend& f) { f.user_closes("main"); }},
    };
    // Closing the window is not used as the first request, because with the tray shown it would
    // only hide the window. As the second it does quit, since a request is already pending. That
    // gives two firsts times three seconds, six rounds.
    for (const Request& first : {requests[0], requests[1]}) {
        for (const Request& second : requests) {
            SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
            // A new backend for each pair, as the exit code and the pending request of the last
            // round would otherwise decide this one.
            fake = std::make_shared<webview::FakeBackend>();
            start();
            auto m = mark();
            first.make(*fake);
            EXPECT_EQ(since(m), (Ops{kAskToQuit}));
            EXPECT_FALSE(fake->exit_code);
            m = mark();
            second.make(*fake);
            EXPECT_EQ(since(m), (Ops{"quit 0"}));
            EXPECT_EQ(fake->exit_code, std::optional<int>(0));
            app.reset();
        }
    }
}

// The shell keeps its own bound: whatever the window's state, and a page that never answers (one
// without the listener, a crashed web process), the program ends a few seconds later at most.
TEST_F(Shell, APageThatNeverAnswersStillLetsTheProgramEnd) {
    struct Case {
        const char* what;
        bool tray;
        std::function<void(webview::Window&)> window_state;
        std::function<void(webview::FakeBackend&)> request;
    };
    auto as_is = [](webview::Window&) {};
    auto hidden = [](webview::Window& w) { ASSERT_TRUE(w.hide().ok()); };
    auto minimised = [](webview::Window& w) { ASSERT_TRUE(w.minimize().ok()); };
    auto tray_quit = [](webview::FakeBackend& f) { f.tray_menu_click("qm_tray_quit"); };
    auto end_request = [](webview::FakeBackend& f) { ASSERT_TRUE(f.system_asks_to_end()); };
    // The window's state must not matter, so the same request is tried with it shown, hidden and
    // minimised. Closing the window appears only without a tray, where it is a request to quit.
    const Case cases[] = {
        {"tray Quit, window shown", true, as_is, tray_quit},
        {"tray Quit, window hidden to the tray", true, hidden, tray_quit},
        {"tray Quit, window minimised", true, minimised, tray_quit},
        {"end request, window hidden to the tray", true, hidden, end_request},
        {"end request without a tray", false, minimised, end_request},
        {"closing the window without a tray", false, as_is, [](webview::FakeBackend& f) { f.user_closes("main"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake = std::make_shared<webview::FakeBackend>();
        if (!c.tray) fake->tray_error = "no tray host";
        ::testing::internal::CaptureStderr();
        start();
        (void)::testing::internal::GetCapturedStderr();
        webview::Window main = *app->get_window("main");
        c.window_state(main);
        c.request(*fake);
        // The fake's clock is moved by hand, so nothing really waits. One millisecond short of
        // kQuitBound the program must still be running, and the last millisecond must end it,
        // which pins the bound from both sides.
        fake->pass_time(kQuitBound - std::chrono::milliseconds(1));
        EXPECT_FALSE(fake->exit_code) << "the page's own steps may take their 5 s";
        fake->pass_time(std::chrono::milliseconds(1));
        EXPECT_EQ(fake->exit_code, std::optional<int>(0));
        app.reset();
    }
}

TEST_F(Shell, BackItemOfSignInWindows) {
    start();
    // The id is the prefix "__oauthback__" followed by a window's label:
    // "__oauthback__qm-discord-signin" steps back in the window "qm-discord-signin". Any open
    // window's label is accepted, "main" included. An empty label, a label with no window, a
    // prefix in other letters or not at the very start, and other menu ids all do nothing.
    struct Case {
        const char* id;
        const char* eval_in;  // window whose page steps back, or null
    } cases[] = {
        {"__oauthback__qm-discord-signin", "qm-discord-signin"},
        {"__oauthback__main", "main"},
        {"__oauthback__", nullptr},
        {"__oauthback__gone", nullptr},
        {"__oauthback", nullptr},
        {"x__oauthback__qm-discord-signin", nullptr},
        {"__OAUTHBACK__qm-discord-signin", nullptr},
        {"qm_tray_show", nullptr},
    };
    for (const auto& c : cases) {
        auto m = mark();
        fake->window_menu_click(c.id);
        if (c.eval_in) {
            // The script catches its own errors, so a page on which stepping back throws is left
            // as it is.
            EXPECT_EQ(since(m), (Ops{std::string("eval ") + c.eval_in + " try{history.back();}catch(e){}"})) << c.id;
        } else {
            EXPECT_EQ(since(m), Ops{}) << c.id;
        }
    }
}

TEST_F(Shell, SecondStartHandsItsArgumentsOverThenShowsMain) {
    start();
    fake->user_closes("main");
    auto m = mark();
    fake->second_start({{"/opt/quillmar/quillmar", "quillmar://join/42", "--x"}, "/somewhere"});
    // The link is handed over before the window is brought up. The service gets the whole argument
    // list, program path and unknown options included, so picking out links is its own task.
    EXPECT_EQ(since(m), (Ops{"deep-link", "show main", "unminimize main", "focus main"}));
    ASSERT_EQ(deep_link_calls.size(), 1u);
    EXPECT_EQ(deep_link_calls[0], (std::vector<std::string>{"/opt/quillmar/quillmar", "quillmar://join/42", "--x"}));
}

// parts.deep_links stays null here; the arguments are then dropped, but the window must still come
// up.
TEST_F(Shell, SecondStartWithoutDeepLinkServiceStillShowsMain) {
    start({}, true, /*deep_links=*/false);
    auto m = mark();
    fake->second_start({{"/opt/quillmar/quillmar"}, "/"});
    EXPECT_EQ(since(m), (Ops{"show main", "unminimize main", "focus main"}));
}

// What a start-up step that may fail leaves: its line on stderr ("" when it went well) and its
// record. A failure's record carries the error code and the cause; a success's carries neither.
struct StartupStepOutcome {
    const char* printed;
    const char* event;
    const char* level;
    // Null by default, so a success is written with three values; setting error_code is what makes
    // expect_startup_step look for a failure.
    const char* error_code = nullptr;
    const char* cause = nullptr;
};

void expect_startup_step(const std::string& printed, const Json& rec, const StartupStepOutcome& want) {
    EXPECT_EQ(printed, want.printed);
    EXPECT_EQ(rec["event"], want.event);
    EXPECT_EQ(rec["level"], want.level);
    if (want.error_code) {
        EXPECT_EQ(rec["error_code"], want.error_code);
        // The whole context is compared, so an extra key beside the message fails the test as
        // well.
        EXPECT_EQ(rec["context"], (Json{{"message", want.cause}}));
    } else {
        EXPECT_FALSE(rec.contains("context"));
        EXPECT_FALSE(rec.contains("error_code"));
    }
}

// The window starts hidden only when both flags are set, and only if there is a tray to bring it
// back from: {true, true} with a tray gives hidden, and with a failed tray gives visible but
// minimised. Either flag alone leaves an ordinary visible start, whatever the tray does.
TEST_F(Shell, StartVisibilityMatrix) {
    struct Case {
        bool launch_on_startup, from_autostart, tray_fails;
        bool visible, minimized;
    } cases[] = {
        {false, false, false, true, false}, {true, false, false, true, false},
        {false, true, false, true, false},  {true, true, false, false, false},
        {false, false, true, true, false},  {true, false, true, true, false},
        {false, true, true, true, false},   {true, true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "L=" << c.launch_on_startup << " A=" << c.from_autostart
                                          << " tray fails=" << c.tray_fails);
        fake = std::make_shared<webview::FakeBackend>();
        if (c.tray_fails) fake->tray_error = "no tray host on this display";
        // Marked before start(), so the records of earlier rounds, written to the same log, are
        // not counted.
        startup_log.mark();
        ::testing::internal::CaptureStderr();
        start({c.launch_on_startup, c.from_autostart});
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(fake->windows.at("main").visible, c.visible);
        EXPECT_EQ(fake->windows.at("main").minimized, c.minimized);

        auto recs = startup_log.added();
        // Just the tray's record: the service made by start() has no register_all, so no deep-link
        // registration is logged.
        ASSERT_EQ(recs.size(), 1u);
        expect_startup_step(err, recs.back(),
                            c.tray_fails ? StartupStepOutcome{"[quillmar] failed to create tray icon: no tray host on this display\n",
                                                       "tray_install_failed", "ERROR", "QM-SHELL-TRAY-001",
                                                       "no tray host on this display"}
                                         : StartupStepOutcome{"", "tray_installed", "INFO"});
        app.reset();
    }
}

TEST_F(Shell, DeepLinkRegistrationOutcomeIsLoggedAndPrinted) {
    // Builds the app by hand instead of through start(), whose service has no register_all. A
    // failed registration is only a warning, so the build must succeed in both rounds.
    for (bool fails : {false, true}) {
        fake = std::make_shared<webview::FakeBackend>();
        ASSERT_EQ(testing::start_diagnostics(), "");
        AssemblyParts parts;
        parts.offline_db = std::make_shared<offline_store::OfflineDb>(offline_store::OfflineKey{});
        auto service = std::make_shared<DeepLinkService>();
        service->plugin = webview::Plugin{"deep-link", nullptr, nullptr};
        service->register_all = [fails](webview::App&) -> Status {
            if (fails) return err("cannot write the scheme handler");
            return ok_status();
        };
        parts.deep_links = service;
        webview::AppBuilder b = assemble_app(std::move(parts));
        startup_log.mark();
        ::testing::internal::CaptureStderr();
        auto built = b.build(config(), fake->backend());
        ASSERT_TRUE(built.ok()) << built.error();
        (*built)->run();
        const std::string err = ::testing::internal::GetCapturedStderr();
        auto recs = startup_log.added();
        ASSERT_EQ(recs.size(), 2u);  // the tray's record, then this one
        expect_startup_step(err, recs.back(),
                            fails ? StartupStepOutcome{"[quillmar] deep link register_all: cannot write the scheme handler\n",
                                                "deep_link_register_failed", "WARN", "QM-SHELL-DEEPLINK-001",
                                                "cannot write the scheme handler"}
                                  : StartupStepOutcome{"", "deep_link_registered", "INFO"});
    }
}

TEST_F(Shell, CommandsReachTheDispatcherOnlyFromMainOnOurPages) {
    start();
    testing::TempDir dir;
    std::ofstream(dir / "save.dat") << "x";
    const Json args{{"path", (dir / "save.dat").string()}};

    auto ok = testing::call_and_wait(*fake, "main", kOrigin, "is_existing_file_path", args);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.json(), Json(true));

    // A number where a string is due passes the grant check and is turned down by the dispatcher.
    // That answer has status 400 just like a refusal, so the text is what tells the two apart.
    auto bad_arg = testing::call_and_wait(*fake, "main", kOrigin, "is_existing_file_path", Json{{"path", 1}});
    EXPECT_EQ(bad_arg.status, 400);
    EXPECT_TRUE(bad_arg.json().get<std::string>().starts_with("invalid args `path`")) << bad_arg.body;

    // The grant table knows only the 32 names, so an unknown one is refused before dispatch.
    auto unknown = fake->call("main", kOrigin, "is_existing_file_Path", args);
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.json(), Json("Command is_existing_file_Path not allowed by ACL"));

    // Both the window and the origin must fit. The right origin does not help a sign-in window,
    // and main is refused on a foreign page or with an empty origin. "main2" shows that the label
    // is matched whole and not by its beginning.
    struct Refused {
        const char* label;
        std::string origin;
    } refused[] = {
        {"qm-discord-signin", kOrigin},
        {"main", "https://example.test"},
        {"main", ""},
        {"main2", kOrigin},
    };
    for (const auto& r : refused) {
        auto reply = fake->call(r.label, r.origin, "is_existing_file_path", args);
        EXPECT_EQ(reply.status, 400) << r.label << " " << r.origin;
        EXPECT_EQ(reply.json(), Json("Command is_existing_file_path not allowed by ACL")) << r.label << " " << r.origin;
    }
}

}  // namespace
}  // namespace quillmar::main_app
