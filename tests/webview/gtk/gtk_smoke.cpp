// The GTK backend on a real (virtual) display, under xvfb-run: ctest runs one test per process,
// and the whole program passes in any order too.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with gtest's names
#include <curl/curl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <X11/Xlib.h>
#undef Status
#undef Bool

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "common/child_process.hpp"
#include "common/loopback_server.hpp"
#include "common/test_home.hpp"
#include "common/webdriver_http.hpp"
#include "support/json.hpp"
#include "webview/app.hpp"
#include "webview/gtk/gtk_windows.hpp"
#include "webview/navigation.hpp"
#include "webview/scheme.hpp"

namespace quillmar::webview {
namespace {

namespace fs = std::filesystem;
using quillmar::testing::ChildProcess;

fs::path g_home;
const std::string kDemo = std::string(QM_TEST_BIN_DIR) + "/webview_demo_app";

// Timers on the loop, which outlives each test's App: the ones still pending are removed when
// the test ends, so a later test's loop never fires one at an App or a local that is gone.
std::vector<guint> g_test_timers;

void test_timer(guint ms, GSourceFunc fire, gpointer data) {
    g_test_timers.push_back(g_timeout_add(ms, fire, data));
}

class GtkSmoke : public ::testing::Test {
protected:
    void TearDown() override {
        for (guint id : g_test_timers) {
            if (GSource* pending = g_main_context_find_source_by_id(nullptr, id)) g_source_destroy(pending);
        }
        g_test_timers.clear();
    }
};

// Ends the loop with code 2 if a test hangs.
void exit_after(App& app, unsigned seconds) {
    test_timer(
        seconds * 1000,
        [](gpointer a) {
            static_cast<App*>(a)->exit(2);
            return G_SOURCE_REMOVE;
        },
        &app);
}

const char* kMainPage = R"HTML(<!doctype html><html><body>
<iframe id="f" src="asset://localhost/frame.html"></iframe>
<script>
const frameResult = new Promise((res) => window.addEventListener('message', (e) => res(e.data)));
(async () => {
  const q = window.__QUILLMAR__;
  const r = {};
  r.isShell = !!(q && q.isShell);
  r.replaceable = (() => { try { window.__QUILLMAR__ = {}; } catch (e) {} return window.__QUILLMAR__ !== q; })();
  r.secure = window.isSecureContext;
  r.subtle = typeof crypto.subtle;
  try { localStorage.setItem('k', 'v'); r.storage = localStorage.getItem('k'); } catch (e) { r.storage = String(e); }
  r.echo = await q.invoke('echo', {a: 1, s: 'x"<\/script>'});
  r.bytes = await q.invoke('bytes', new Uint8Array([104, 105]));
  try { await q.invoke('fail', {}); } catch (e) { r.fail = e; }
  try { await q.invoke('nope', {}); } catch (e) { r.nope = e; }
  try { await q.invoke('secret', {}); } catch (e) { r.denied = e; }
  r.frame = await frameResult;
  q.listen('ping', async (e) => { r.event = e.payload; r.evalRan = window.__evalRan === 1; await q.invoke('report', r); });
  await q.invoke('ready', {});
})();
</script></body></html>)HTML";

const char* kFramePage = R"HTML(<!doctype html><script>
fetch('ipc://localhost/echo', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{}'})
  .then((r) => r.text()).then((t) => parent.postMessage('read:' + t, '*'), (e) => parent.postMessage('failed', '*'));
</script>)HTML";

const char* kOtherPage = R"HTML(<!doctype html><script>
fetch('ipc://localhost/echo', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{}'})
  .then((r) => r.text()).then((t) => { document.title = 'read:' + t; }, () => { document.title = 'failed'; });
</script>)HTML";

SchemeResponse html(const char* body) { return SchemeResponse{200, {{"Content-Type", "text/html"}}, body}; }

// The page's "report": kept and answered, and the run ends.
bool took_report(Invoke& call, Json& report) {
    if (call.command != "report") return false;
    report = *call.json();
    call.responder.respond(OrderedJson(nullptr));
    call.app->exit(0);
    return true;
}

// One window "main" with the bridge.
AppConfig bridged_main_window() {
    AppConfig c;
    c.identifier = "smoke";
    WindowConfig main;
    main.label = "main";
    main.bridge = true;
    c.windows.push_back(main);
    return c;
}

TEST_F(GtkSmoke, IpcRoundTripAndRefusals) {
    std::vector<std::string> asked;    // command|label|origin, as the check saw them
    std::vector<std::string> handled;  // command|label, as the handler saw them
    Json report;
    bool reported = false;
    // Done once the page reported and the second window's refused call has arrived.
    std::function<bool()> done = [&] {
        if (!reported) return false;
        for (const auto& a : asked) {
            if (a.starts_with("echo|other|")) return true;
        }
        return false;
    };
    AppConfig c = bridged_main_window();
    // The page frames a page of another origin, which then calls the shell.
    c.windows[0].frame_allowed = [](const std::string& url) { return is_url_of_origin(url, kAssetOrigin); };
    c.permission_check = [&](const CallOrigin& o) {
        asked.push_back(std::string(o.command) + "|" + std::string(o.window_label) + "|" + std::string(o.origin));
        return o.command != "secret" && o.window_label == "main" && is_app_origin(o.origin);
    };
    c.app_scheme = [](const SchemeRequest& r) { return html(r.path == "/other.html" ? kOtherPage : kMainPage); };
    c.asset_scheme = [](const SchemeRequest&) { return html(kFramePage); };
    AppBuilder b;
    struct Poll {
        App* app;
        std::function<bool()>* done;
    } poll{nullptr, &done};
    b.setup([&poll](App& app) {
         WindowConfig other;
         other.label = "other";
         other.url = "other.html";
         ASSERT_TRUE(app.create_window(other).ok());
         exit_after(app, 40);
         poll.app = &app;
         test_timer(
             50,
             +[](gpointer p) -> gboolean {
                 auto* pl = static_cast<Poll*>(p);
                 if (!(*pl->done)()) return G_SOURCE_CONTINUE;
                 pl->app->exit(0);
                 return G_SOURCE_REMOVE;
             },
             &poll);
     }).invoke_handler([&](Invoke& call) {
        handled.push_back(call.command + "|" + call.window_label);
        if (call.command == "echo") {
            call.responder.respond(support::to_ordered(*call.json()));
        } else if (call.command == "bytes") {
            call.responder.respond(OrderedJson(std::get<RawBody>(call.body).bytes));
        } else if (call.command == "fail") {
            call.responder.respond(err("Invalid Steam App ID."));
        } else if (call.command == "ready") {
            call.responder.respond(OrderedJson(nullptr));
            (void)call.app->get_window("main")->eval("window.__evalRan = 1");
            call.app->emit_to("main", "ping", Json{{"n", "a\"');</script>\u2028"}});
        } else if (call.command == "report") {
            report = *call.json();
            call.responder.respond(OrderedJson(nullptr));
            reported = true;
        } else {
            return false;
        }
        return true;
    });
    auto app = b.build(std::move(c));
    ASSERT_TRUE(app.ok()) << app.error();
    ASSERT_EQ((*app)->run(), 0) << "timed out; report: " << report.dump() << "\nasked "
                                << ::testing::PrintToString(asked) << "\nhandled " << ::testing::PrintToString(handled);

    EXPECT_EQ(report["isShell"], true);
    EXPECT_EQ(report["replaceable"], false);
    EXPECT_EQ(report["secure"], true);
    EXPECT_EQ(report["subtle"], "object");
    EXPECT_EQ(report["storage"], "v");
    EXPECT_EQ(report["echo"], (Json{{"a", 1}, {"s", "x\"</script>"}}));
    EXPECT_EQ(report["bytes"], "hi");
    EXPECT_EQ(report["fail"], "Invalid Steam App ID.");
    EXPECT_EQ(report["nope"], "Command nope not found");
    EXPECT_EQ(report["denied"], "Command secret not allowed by ACL");
    EXPECT_EQ(report["frame"], "failed");  // refused, and unreadable for a foreign origin
    EXPECT_EQ(report["evalRan"], true);
    EXPECT_EQ(report["event"], (Json{{"n", "a\"');</script>\u2028"}}));

    const std::set<std::string> seen(asked.begin(), asked.end());
    EXPECT_TRUE(seen.count("echo|main|asset://localhost")) << ::testing::PrintToString(asked);
    EXPECT_TRUE(seen.count("echo|other|quillmar-app://localhost")) << ::testing::PrintToString(asked);
    for (const auto& h : handled) EXPECT_TRUE(h.ends_with("|main")) << h;
    EXPECT_EQ(std::count(handled.begin(), handled.end(), "echo|main"), 1);
    EXPECT_EQ(std::count(handled.begin(), handled.end(), "secret|main"), 0);
}

const char* kLargeBodyPage = R"HTML(<!doctype html><script>
(async () => {
  const q = window.__QUILLMAR__;
  const post = (body) => fetch('ipc://localhost/big', {method: 'POST', headers: {'Content-Type': 'application/json'}, body});
  const r = {};
  try {
    const over = await post('x'.repeat(64 * 1024 * 1024 + 1));
    r.overStatus = over.status;
    r.overText = await over.json();
  } catch (e) { r.overText = String(e); }
  // A large valid body; the page keeps calling meanwhile.
  let done = false;
  const big = post('[' + Array(2000000).fill('{"a":1}').join(',') + ']').then((x) => x.json());
  big.then(() => { done = true; }, () => { done = true; });
  while (!done) await q.invoke('ping', {});
  try { r.big = await big; } catch (e) { r.big = String(e); }
  await q.invoke('report', r);
})();
</script>)HTML";

TEST_F(GtkSmoke, LargeIpcBodies) {
    std::vector<std::string> events;  // "allowed big", "ping", "run big", in the order they happened
    Json report;
    AppConfig c = bridged_main_window();
    c.permission_check = [&](const CallOrigin& o) {
        if (o.command == "big") events.push_back("allowed big");
        return true;
    };
    c.app_scheme = [](const SchemeRequest&) { return html(kLargeBodyPage); };
    AppBuilder b;
    b.setup([](App& app) { exit_after(app, 90); }).invoke_handler([&](Invoke& call) {
        if (call.command == "ping") {
            if (events.empty() || events.back() != "ping") events.push_back("ping");
            call.responder.respond(OrderedJson(nullptr));
        } else if (call.command == "big") {
            events.push_back("run big");
            call.responder.respond(OrderedJson(call.json()->size()));
        } else {
            return took_report(call, report);
        }
        return true;
    });
    auto app = b.build(std::move(c));
    ASSERT_TRUE(app.ok()) << app.error();
    ASSERT_EQ((*app)->run(), 0) << "timed out; events " << ::testing::PrintToString(events);

    // Over the limit: refused with a text the page can read, before any check or command.
    EXPECT_EQ(report["overStatus"], 400);
    EXPECT_EQ(report["overText"], "IPC body for command big is larger than 64 MiB");
    // The large call ran, and other calls were answered while its body was parsed.
    EXPECT_EQ(report["big"], 2000000);
    const std::vector<std::string> want{"allowed big", "ping", "run big"};
    EXPECT_NE(std::search(events.begin(), events.end(), want.begin(), want.end()), events.end())
        << ::testing::PrintToString(events);
}

// One window "main" showing a plain page.
AppConfig one_plain_window() {
    AppConfig c;
    WindowConfig main;
    main.label = "main";
    c.windows.push_back(main);
    c.app_scheme = [](const SchemeRequest&) { return html("<!doctype html><p>x</p>"); };
    return c;
}

// Owns the tray-host selection, as a notification area would.
struct FakeTrayHost {
    Display* x = nullptr;
    ::Window w = 0;
    FakeTrayHost() {
        x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        w = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
        const std::string sel = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
        XSetSelectionOwner(x, XInternAtom(x, sel.c_str(), False), w, CurrentTime);
        XSync(x, False);
    }
    ~FakeTrayHost() { XDestroyWindow(x, w); }
};

// What the window-created hook saw while one is in scope. A hook stays for the rest of the
// process, so it is registered once and records nothing once the test that reads it is over.
struct CreatedWindows {
    std::vector<std::string> list;
    static inline std::vector<std::string>* current = nullptr;

    CreatedWindows() {
        static const bool registered = [] {
            on_gtk_window_created([](const std::string& label, const WindowConfig& c, GtkWindowParts p) {
                if (current) {
                    current->push_back(label + " " + c.url + (p.view && p.window ? " parts" : " none") + " " +
                                       gtk_label_of_view(p.view));
                }
            });
            return true;
        }();
        (void)registered;
        current = &list;
    }
    ~CreatedWindows() { current = nullptr; }
};

TEST_F(GtkSmoke, TrayAndWindows) {
    CreatedWindows created;
    std::vector<std::string> events;
    std::string bare_error;
    bool with_host = false;
    std::vector<std::string> checks;
    AppConfig c = one_plain_window();
    AppBuilder b;
    b.on_window_event([&](Window& w, WindowEvent& e) {
         events.push_back(w.label() + (e.kind == WindowEvent::Kind::destroyed ? " destroyed" : " close"));
         if (w.label() == "main" && e.kind == WindowEvent::Kind::close_requested) {
             e.prevent_close();
             (void)w.hide();
         }
     }).setup([&](App& app) {
        exit_after(app, 30);
        TrayConfig t;
        t.tooltip = "Tip";
        t.icon = Image{2, 2, std::vector<std::uint8_t>(16, 0xff)};
        auto bare = app.create_tray(t);
        bare_error = bare.ok() ? "created" : bare.error();
        {
            FakeTrayHost host;
            with_host = app.create_tray(t).ok();
        }
        auto w = app.get_window("main");
        ASSERT_TRUE(w);
        checks.push_back("visible " + std::to_string(*w->is_visible()));
        (void)w->hide();
        checks.push_back("hidden " + std::to_string(*w->is_visible()));
        (void)w->show();
        checks.push_back("shown " + std::to_string(*w->is_visible()));
        checks.push_back(std::string("parts ") + (gtk_window_parts("main") ? "main" : "-") +
                         (gtk_window_parts("nope") ? " nope" : ""));
        WindowConfig other;
        other.label = "other";
        ASSERT_TRUE(app.create_window(other).ok());
        checks.push_back(app.create_window(other).ok() ? "dup ok" : "dup refused");
        (void)w->close();
        (void)app.get_window("other")->close();
        app.run_on_main_thread([&app, &checks] {
            // Both close requests have been handled by now.
            auto w = app.get_window("main");
            checks.push_back(std::string("main ") + (w ? (*w->is_visible() ? "visible" : "hidden") : "gone"));
            checks.push_back(std::string("other ") + (app.get_window("other") ? "open" : "gone"));
            app.exit(0);
        });
    });
    auto app = b.build(std::move(c));
    ASSERT_TRUE(app.ok()) << app.error();
    ASSERT_EQ((*app)->run(), 0);
    EXPECT_EQ(bare_error, "no system tray host on this display");
    EXPECT_TRUE(with_host);
    EXPECT_EQ(checks, (std::vector<std::string>{"visible 1", "hidden 0", "shown 1", "parts main", "dup refused",
                                                "main hidden", "other gone"}));
    EXPECT_EQ(created.list, (std::vector<std::string>{"main quillmar-app://localhost/index.html parts main",
                                                 "other quillmar-app://localhost/index.html parts other"}));
    EXPECT_EQ(events, (std::vector<std::string>{"main close", "other close", "other destroyed"}));
}

// A StatusNotifierWatcher of our own on the session bus: it records who registers which item,
// and can leave and come back as a panel that restarts would.
constexpr const char* kWatcherXml = R"XML(<node>
<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>)XML";

struct FakeWatcher {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    guint object = 0;
    std::vector<std::pair<std::string, std::string>> items;  // sender, what it registered

    FakeWatcher() {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
        static const GDBusInterfaceVTable vtable = {
            [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
               GVariant* params, GDBusMethodInvocation* call, gpointer self) {
                const gchar* arg = nullptr;
                g_variant_get(params, "(&s)", &arg);
                if (std::string(method) == "RegisterStatusNotifierItem") {
                    static_cast<FakeWatcher*>(self)->items.emplace_back(sender, arg);
                }
                g_dbus_method_invocation_return_value(call, nullptr);
            },
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
               gpointer self) -> GVariant* {
                const std::string n = name;
                if (n == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
                if (n == "ProtocolVersion") return g_variant_new_int32(0);
                GVariantBuilder b;
                g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
                for (const auto& [sender, item] : static_cast<FakeWatcher*>(self)->items) {
                    g_variant_builder_add(&b, "s", item.c_str());
                }
                return g_variant_builder_end(&b);
            },
            nullptr,
            {}};
        object = g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this,
                                                   nullptr, nullptr);
        g_dbus_node_info_unref(node);
    }
    ~FakeWatcher() {
        leave();
        g_dbus_connection_unregister_object(bus, object);
        g_object_unref(bus);
    }
    bool name_call(const char* method, GVariant* args) {
        GVariant* r = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (r) g_variant_unref(r);
        return r != nullptr;
    }
    bool arrive() { return name_call("RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u)); }
    void leave() { name_call("ReleaseName", g_variant_new("(s)", "org.kde.StatusNotifierWatcher")); }
};

// Runs the loop until `done` holds (checked every 50 ms) or `seconds` pass.
bool loop_until(unsigned seconds, const std::function<bool()>& done) {
    const gint64 end = g_get_monotonic_time() + gint64{seconds} * 1000000;
    while (!done() && g_get_monotonic_time() < end) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(50000);
    }
    return done();
}

// Under dbus-run-session: with a watcher on the bus the tray is a StatusNotifierItem, it
// registers there, and the watcher leaving and coming back is reported. Without a bus it fails
// at once rather than skipping: a run that checked nothing must not pass.
TEST_F(GtkSmoke, IndicatorRegistersWithAWatcher) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !bus[0]) {
        GTEST_FAIL() << "there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set). This case needs a session "
                     << "bus of its own: run it under dbus-run-session (dbus-run-session -- xvfb-run -a "
                     << "webview_gtk_smoke --gtest_filter=GtkSmoke.IndicatorRegistersWithAWatcher), as ctest does.";
    }
    std::vector<std::string> steps;
    std::string title;
    AppConfig c = one_plain_window();
    AppBuilder b;
    b.setup([&](App& app) {
        exit_after(app, 60);
        FakeWatcher watcher;
        ASSERT_TRUE(watcher.arrive());
        TrayConfig t;
        t.tooltip = "Tip";
        t.icon = Image{2, 2, std::vector<std::uint8_t>(16, 0xff)};
        t.menu = *make_menu({{"show", "Show"}, {"quit", "Quit"}});
        t.on_shown_changed = [&](App&, bool shown) { steps.push_back(shown ? "shown" : "gone"); };
        auto id = app.create_tray(t);
        ASSERT_TRUE(id.ok()) << id.error();
        steps.push_back(app.tray_shown() ? "created shown" : "created hidden");
        if (loop_until(20, [&] { return !watcher.items.empty(); })) {
            steps.push_back("registered");
            // The item on the bus is ours, with our title.
            const auto [sender, path] = watcher.items[0];
            g_dbus_connection_call(
                watcher.bus, sender.c_str(), path.starts_with("/") ? path.c_str() : "/StatusNotifierItem",
                "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Title"),
                G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                [](GObject* conn, GAsyncResult* res, gpointer out) {
                    GVariant* r = g_dbus_connection_call_finish(G_DBUS_CONNECTION(conn), res, nullptr);
                    auto* text = static_cast<std::string*>(out);
                    *text = "(none)";
                    if (!r) return;
                    GVariant* v = nullptr;
                    g_variant_get(r, "(v)", &v);
                    if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) *text = g_variant_get_string(v, nullptr);
                    g_variant_unref(v);
                    g_variant_unref(r);
                },
                &title);
            loop_until(10, [&] { return !title.empty(); });
        }
        watcher.leave();
        loop_until(20, [&] { return !steps.empty() && steps.back() == "gone"; });
        steps.push_back(app.tray_shown() ? "tray shown" : "tray not shown");
        const std::size_t before = watcher.items.size();
        ASSERT_TRUE(watcher.arrive());
        loop_until(20, [&] { return watcher.items.size() > before && steps.back() == "shown"; });
        steps.push_back(watcher.items.size() > before ? "registered again" : "not registered again");
        app.exit(0);
    });
    auto app = b.build(std::move(c));
    ASSERT_TRUE(app.ok()) << app.error();
    ASSERT_EQ((*app)->run(), 0);
    EXPECT_EQ(title, "Tip");
    EXPECT_EQ(steps, (std::vector<std::string>{"created shown", "registered", "gone", "tray not shown", "shown",
                                               "registered again"}));
}

// A foreign server the main window's pages may frame (as the captcha's) answers with a redirect
// into the app: neither the top frame nor a frame follows it, and no app page shows in a frame.
// Such a page would have no origin of ours, so no bridge.
TEST_F(GtkSmoke, TheMainWindowFollowsNoRedirectIntoTheAppAndFramesNoAppPage) {
    quillmar::testing::LoopbackServer foreign(
        {quillmar::testing::LoopbackServer::reply(302, "", "Location: quillmar-app://localhost/other.html\r\n")});
    Json report;
    AppConfig c = bridged_main_window();
    c.windows[0].frame_allowed = [origin = foreign.base_url()](const std::string& url) {
        return is_url_of_origin(url, origin);
    };
    c.permission_check = [](const CallOrigin& o) { return o.window_label == "main" && is_app_origin(o.origin); };
    c.app_scheme = [](const SchemeRequest& r) {
        if (r.path == "/other.html") return html("<!doctype html><p>other</p>");
        return html("<!doctype html><p>page</p><script>window.__QUILLMAR__.invoke('ready', {})</script>");
    };
    struct Steps {
        App* app = nullptr;
        std::string foreign;
        int tick = 0;
    } steps;
    steps.foreign = foreign.base_url();
    AppBuilder b;
    b.setup([&steps](App& app) {
         steps.app = &app;
         exit_after(app, 40);
     }).invoke_handler([&](Invoke& call) {
        if (call.command != "ready") return took_report(call, report);
        call.responder.respond(OrderedJson(nullptr));
        if (steps.tick++ > 0) return true;  // a page loaded again: the report says which
        // Frames first; once they had their time, the top frame.
        (void)call.app->get_window("main")->eval(
            "for (const src of ['" + steps.foreign + "/to-app', '/other.html']) {"
            " const f = document.createElement('iframe'); f.src = src; document.body.append(f); }");
        test_timer(
            1500,
            +[](gpointer p) -> gboolean {
                auto* st = static_cast<Steps*>(p);
                (void)st->app->get_window("main")->eval("location.assign('" + st->foreign + "/to-app')");
                test_timer(
                    1500,
                    +[](gpointer p) -> gboolean {
                        auto* st = static_cast<Steps*>(p);
                        (void)st->app->get_window("main")->eval(
                            "window.__QUILLMAR__.invoke('report', {href: location.href, origin: location.origin,"
                            " frames: [...document.querySelectorAll('iframe')].map((f) => {"
                            " try { return f.contentDocument ? f.contentDocument.body?.innerText ?? '' : 'none'; }"
                            " catch (e) { return 'unreadable'; } })})");
                        return G_SOURCE_REMOVE;
                    },
                    st);
                return G_SOURCE_REMOVE;
            },
            &steps);
        return true;
    });
    auto app = b.build(std::move(c));
    ASSERT_TRUE(app.ok()) << app.error();
    ASSERT_EQ((*app)->run(), 0) << "no report from the page with the bridge";
    EXPECT_EQ(report["href"], std::string(kAppOrigin) + "/index.html");
    EXPECT_EQ(report["origin"], std::string(kAppOrigin));
    ASSERT_EQ(report["frames"].size(), 2u) << report.dump();
    for (const auto& f : report["frames"]) EXPECT_NE(f, "other") << report.dump();
    EXPECT_GE(foreign.requests().size(), 2u) << "the frame and the top frame asked the foreign server";
}

TEST_F(GtkSmoke, SecondInstanceHandsOver) {
    ChildProcess first({kDemo, "--first"});
    ASSERT_EQ(first.read_line(30000), "ready");
    ChildProcess second({kDemo, "quillmar://join/7", "--x"}, "/tmp");
    EXPECT_EQ(second.read_line(), "handed-over");
    auto st = second.wait();
    ASSERT_TRUE(st);
    EXPECT_TRUE(WIFEXITED(*st) && WEXITSTATUS(*st) == 0);
    EXPECT_EQ(first.read_line(), "second-instance " + kDemo + "|quillmar://join/7|--x @/tmp");
    // A first process killed outright leaves its socket; the next start takes over.
    first.kill(SIGKILL);
    ASSERT_TRUE(first.wait());
    ChildProcess next({kDemo});
    EXPECT_EQ(next.read_line(30000), "ready");
}

// With --automation, a popup of a sign-in-like window that closes itself closes as usual: only
// the driver's own window ends the run.
bool g_popup_run_went_on = false;

TEST_F(GtkSmoke, AutomationOutlivesAClosingPopup) {
    g_popup_run_went_on = false;
    AppConfig c = one_plain_window();
    c.app_scheme = [](const SchemeRequest& r) {
        if (r.path == "/opener.html") return html("<!doctype html><script>window.open('closer.html')</script>");
        if (r.path == "/closer.html") return html("<!doctype html><script>setTimeout(() => window.close(), 0)</script>");
        return html("<!doctype html><p>x</p>");
    };
    AppBuilder b;
    b.args({"smoke", "--automation"})
        .setup([](App& app) {
            exit_after(app, 40);
            auto url = support::parse_url("quillmar-app://localhost/opener.html");
            ASSERT_TRUE(url.ok());
            auto w = WindowBuilder(app, "signin", *url)
                         .on_new_window([&app](const support::Url& u, const WindowFeatures& f) {
                             auto p = WindowBuilder(app, "popup", u).window_features(f).build();
                             return p ? NewWindowAnswer::create(*p) : NewWindowAnswer::deny();
                         })
                         .build();
            ASSERT_TRUE(w.ok()) << w.error();
        })
        .on_window_event([&](Window& w, WindowEvent& e) {
            if (e.kind != WindowEvent::Kind::destroyed || w.label() != "popup") return;
            // The run goes on: a moment later the loop still turns.
            test_timer(
                300,
                +[](gpointer a) -> gboolean {
                    g_popup_run_went_on = true;
                    static_cast<App*>(a)->exit(0);
                    return G_SOURCE_REMOVE;
                },
                &w.app());
        });
    auto app = b.build(std::move(c));
    ASSERT_TRUE(app.ok()) << app.error();
    EXPECT_EQ((*app)->run(), 0);
    EXPECT_TRUE(g_popup_run_went_on) << "the run ended when the popup closed";
}

// ---- automation, through WebKitWebDriver ---------------------------------------------------

Json http(const std::string& method, const std::string& url, const std::string& body = "") {
    return quillmar::testing::webdriver_http(method, url, body, 60);
}

int free_port() { return quillmar::testing::free_loopback_port(); }

bool alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

TEST_F(GtkSmoke, Automation) {
    const int port = free_port();
    ChildProcess driver({"/usr/bin/WebKitWebDriver", "--host=127.0.0.1", "--port=" + std::to_string(port)});
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    Json status;
    // Generous waits: a loaded CI machine can take seconds to start WebKit's processes.
    for (int i = 0; i < 400 && !status.is_object(); ++i) {
        ::usleep(50000);
        status = http("GET", base + "/status");
    }
    ASSERT_TRUE(status.is_object()) << status.dump();
    const fs::path pidfile = g_home / "demo.pid";
    Json caps = {{"capabilities",
                  {{"alwaysMatch",
                    {{"webkitgtk:browserOptions",
                      {{"binary", kDemo}, {"args", {"--automation", "--pidfile=" + pidfile.string()}}}}}}}}};
    Json session = http("POST", base + "/session", caps.dump());
    ASSERT_TRUE(session.contains("value") && session["value"].contains("sessionId")) << session.dump();
    const std::string sid = session["value"]["sessionId"];
    pid_t app_pid = 0;
    std::ifstream(pidfile) >> app_pid;
    EXPECT_GT(app_pid, 0);

    Json r;
    for (int i = 0; i < 200; ++i) {  // the page may still be loading
        r = http("POST", base + "/session/" + sid + "/execute/async",
                 Json{{"script",
                       "const done = arguments[0]; window.__QUILLMAR__.invoke('ping', {})"
                       ".then((v) => done([location.href, v]), (e) => done(['error', String(e)]));"},
                      {"args", Json::array()}}
                     .dump());
        if (r["value"].is_array()) break;
        ::usleep(100000);
    }
    EXPECT_EQ(r["value"], (Json{"quillmar-app://localhost/index.html", "pong"})) << r.dump();

    http("DELETE", base + "/session/" + sid);
    for (int i = 0; i < 400 && alive(app_pid); ++i) ::usleep(50000);
    EXPECT_FALSE(alive(app_pid)) << "the application kept running after its session closed";
    if (alive(app_pid)) ::kill(app_pid, SIGKILL);
}

}  // namespace
}  // namespace quillmar::webview

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const quillmar::testing::TestHome home("qm-gtk");
    quillmar::webview::g_home = home.root();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
