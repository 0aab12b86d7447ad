// The GTK backend on a real (virtual) display, under xvfb-run: ctest runs one test per process,
// and the whole program passes in any order too.
#include <gtest/gtest.h>  // before Xlib, whose macros clash with gtest's names
#include <curl/curl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status
#undef Bool

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "common/child_process.hpp"
#include "common/private_bus.hpp"
#include "common/status_notifier_watcher.hpp"
#include "common/loopback_server.hpp"
#include "common/test_home.hpp"
#include "common/webdriver_http.hpp"
#include "support/json.hpp"
#include "webview/app.hpp"
#include "webview/gtk/gtk_windows.hpp"
#include "webview/navigation.hpp"
#include "webview/scheme.hpp"
#include "webview/window_fit.hpp"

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
  // Within the limit, but of so many values that parsed it would take some 25 times its size.
  try { r.manyValues = await (await post('[' + Array(2000000).fill('{"a":1}').join(',') + ']')).json(); }
  catch (e) { r.manyValues = String(e); }
  // A large valid body; the page keeps calling meanwhile.
  let done = false;
  const big = post('[' + Array(400000).fill('"abcdefghijklmnopqrstuvwxyz0123456789"').join(',') + ']').then((x) => x.json());
  big.then(() => { done = true; }, () => { done = true; });
  while (!done) await q.invoke('ping', {});
  try { r.big = await big; } catch (e) { r.big = String(e); }
  // Large calls, then small ones, sent without waiting: each answers with its place in the order
  // the calls ran.
  const pad = (mib) => 'x'.repeat(mib * 1024 * 1024);
  const steps = [pad(24), pad(16), pad(8), 'y'.repeat(100000), ''].map((p, n) => q.invoke('step', {n, pad: p}));
  try { r.steps = await Promise.all(steps); } catch (e) { r.steps = String(e); }
  await q.invoke('report', r);
})();
</script>)HTML";

TEST_F(GtkSmoke, LargeIpcBodies) {
    // "allowed big", "tick" (the main loop ran), "ping", "run big", in the order they happened
    std::vector<std::string> events;
    std::vector<std::int64_t> steps;  // "step" calls, in the order they ran
    Json report;
    AppConfig c = bridged_main_window();
    c.permission_check = [&](const CallOrigin& o) {
        if (o.command == "big") events.push_back("allowed big");
        return true;
    };
    c.app_scheme = [](const SchemeRequest&) { return html(kLargeBodyPage); };
    AppBuilder b;
    b.setup([&events](App& app) {
         exit_after(app, 90);
         test_timer(
             5,
             +[](gpointer p) -> gboolean {
                 auto* ev = static_cast<std::vector<std::string>*>(p);
                 if (!ev->empty() && ev->back() == "allowed big") ev->push_back("tick");
                 return G_SOURCE_CONTINUE;
             },
             &events);
     }).invoke_handler([&](Invoke& call) {
        if (call.command == "ping") {
            if (events.empty() || events.back() != "ping") events.push_back("ping");
            call.responder.respond(OrderedJson(nullptr));
        } else if (call.command == "big") {
            events.push_back("run big");
            call.responder.respond(OrderedJson(call.json()->size()));
        } else if (call.command == "step") {
            steps.push_back((*call.json())["n"].get<std::int64_t>());
            call.responder.respond(OrderedJson(steps.size() - 1));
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
    EXPECT_EQ(report["manyValues"],
              "Invalid IPC body for command big: JSON of 16 MiB holds too many values: parsed, it would take more "
              "than 63 MiB of memory");
    // The large call ran; the main loop went on while its body was parsed, and the calls the page
    // sent after it ran after it, as the page sent them.
    EXPECT_EQ(report["big"], 400000);
    const std::vector<std::string> want{"allowed big", "tick", "run big", "ping"};
    EXPECT_NE(std::search(events.begin(), events.end(), want.begin(), want.end()), events.end())
        << ::testing::PrintToString(events);
    // However long a body took to read, no call sent after it ran before it.
    EXPECT_EQ(steps, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(report["steps"], Json::parse("[0,1,2,3,4]"));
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

GDBusConnection* own_bus_connection() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address) return nullptr;
    return g_dbus_connection_new_for_address_sync(
        address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

// A StatusNotifierWatcher of our own on the session bus, on a connection of its own as a panel's
// would be: it records who registers which item, and can leave and come back as a panel that
// restarts would.
struct FakeWatcher {
    GDBusConnection* bus = own_bus_connection();
    guint object = 0;
    std::vector<std::pair<std::string, std::string>> items;  // sender, what it registered

    FakeWatcher() {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(quillmar::testing::kStatusNotifierWatcherXml, nullptr);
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

// One method call from the watcher's side to a registered item, run on the loop as a host's
// would be (the item answers on the same thread): the reply, or the error's text.
struct HostCall {
    GVariant* reply = nullptr;
    std::string error;
    bool done = false;
    ~HostCall() {
        if (reply) g_variant_unref(reply);
    }
};

std::unique_ptr<HostCall> host_call(GDBusConnection* bus, const std::string& dest, const std::string& path,
                                    const char* interface, const char* method, GVariant* args) {
    auto call = std::make_unique<HostCall>();
    g_dbus_connection_call(
        bus, dest.c_str(), path.c_str(), interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* conn, GAsyncResult* res, gpointer out) {
            auto* c = static_cast<HostCall*>(out);
            GError* e = nullptr;
            c->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(conn), res, &e);
            if (e) {
                c->error = e->message;
                g_error_free(e);
            }
            c->done = true;
        },
        call.get());
    loop_until(10, [&] { return call->done; });
    return call;
}

// A property of the item, printed (GVariant text form), or "error: <text>".
std::string item_property(GDBusConnection* bus, const std::string& dest, const std::string& path, const char* name) {
    auto c = host_call(bus, dest, path, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!c->reply) return "error: " + c->error;
    GVariant* v = nullptr;
    g_variant_get(c->reply, "(v)", &v);
    gchar* text = g_variant_print(v, FALSE);
    std::string out = text;
    g_free(text);
    g_variant_unref(v);
    return out;
}

// The labels and ids of a dbusmenu layout's top-level items, as "id:label".
std::vector<std::string> menu_items(GVariant* layout_reply) {
    std::vector<std::string> out;
    guint revision = 0;
    GVariant* root = nullptr;
    g_variant_get(layout_reply, "(u@(ia{sv}av))", &revision, &root);
    GVariant* children = g_variant_get_child_value(root, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        gint32 id = 0;
        GVariant* props = nullptr;
        g_variant_get_child(child, 0, "i", &id);
        props = g_variant_get_child_value(child, 1);
        const gchar* label = nullptr;
        if (!g_variant_lookup(props, "label", "&s", &label)) label = "(none)";
        out.push_back(std::to_string(id) + ":" + label);
        g_variant_unref(props);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    return out;
}

// A menu popped up by the application: a visible popup window holding a GtkMenu.
GtkWidget* shown_popup_menu() {
    GList* all = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* l = all; l; l = l->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
        if (gtk_widget_get_visible(GTK_WIDGET(l->data)) && child && GTK_IS_MENU(child)) found = child;
    }
    g_list_free(all);
    return found;
}

// The tray on a private session bus with a watcher of the test's own (a StatusNotifierItem
// host, as XFCE's or KDE's panel): the item registers, a host's Activate shows and focuses the
// hidden window, its menu is published as a dbusmenu and opens on ContextMenu, and the watcher
// leaving and coming back is reported. Without a bus it fails at once rather than skipping: a
// run that checked nothing must not pass.
TEST_F(GtkSmoke, StatusNotifierItemAnswersItsHost) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(bus && bus[0]) << "this program runs on a session bus of its own (see main)";
    std::vector<std::string> steps;
    std::vector<std::string> clicks;
    std::vector<std::string> menu_events;
    std::map<std::string, std::string> props;
    std::vector<std::string> layout;
    std::string layout_error = "(not called)";
    std::string activate_error = "(not called)", context_error = "(not called)", event_error = "(not called)";
    bool shown_and_focused = false, other_lost_focus = false, popup = false;
    AppConfig c = one_plain_window();
    AppBuilder b;
    b.setup([&](App& app) {
        exit_after(app, 90);
        FakeWatcher watcher;
        ASSERT_TRUE(watcher.bus);
        ASSERT_TRUE(watcher.arrive());
        TrayConfig t;
        t.tooltip = "Tip";
        t.icon = Image{1, 2, {0x10, 0x20, 0x30, 0xff, 0x40, 0x50, 0x60, 0x80}};
        t.menu = *make_menu({{"show", "Show"}, {"quit", "Quit_"}});  // a plain underscore, no access key
        t.show_menu_on_left_click = false;
        t.on_shown_changed = [&](App&, bool shown) { steps.push_back(shown ? "shown" : "gone"); };
        t.on_tray_event = [&](TrayIcon& tray, const TrayIconEvent& e) {
            clicks.push_back(std::to_string(int(e.kind)) + "/" + std::to_string(int(e.button)) + "/" +
                             std::to_string(int(e.state)));
            if (e.kind == TrayIconEvent::Kind::click && e.button == MouseButton::left && e.state == ButtonState::up) {
                auto w = tray.app().get_window("main");
                (void)w->show();
                (void)w->unminimize();
                (void)w->set_focus();
            }
        };
        t.on_menu_event = [&](App&, const MenuEvent& e) { menu_events.push_back(e.id); };
        auto id = app.create_tray(t);
        ASSERT_TRUE(id.ok()) << id.error();
        steps.push_back(app.tray_shown() ? "created shown" : "created hidden");
        ASSERT_TRUE(loop_until(20, [&] { return !watcher.items.empty(); })) << "the item never registered";
        steps.push_back("registered");
        const auto [sender, registered] = watcher.items[0];
        const std::string path = registered.starts_with("/") ? registered : "/StatusNotifierItem";
        for (const char* name : {"Title", "Status", "Category", "ItemIsMenu", "IconPixmap", "ToolTip", "Menu"}) {
            props[name] = item_property(watcher.bus, sender, path, name);
        }

        // Focus sits on another window and "main" is hidden, as after closing it to the tray.
        WindowConfig other;
        other.label = "other";
        ASSERT_TRUE(app.create_window(other).ok());
        (void)app.get_window("other")->set_focus();
        GtkWindow* other_win = gtk_window_parts("other")->window;
        GtkWindow* main_win = gtk_window_parts("main")->window;
        loop_until(10, [&] { return gtk_window_is_active(other_win) != FALSE; });
        (void)app.get_window("main")->hide();
        loop_until(2, [] { return false; });

        // A left click on the icon: the host calls Activate.
        auto activate = host_call(watcher.bus, sender, path, "org.kde.StatusNotifierItem", "Activate",
                                  g_variant_new("(ii)", 20, 30));
        activate_error = activate->error;
        shown_and_focused = loop_until(10, [&] {
            return gtk_widget_get_visible(GTK_WIDGET(main_win)) && gtk_window_is_active(main_win);
        });
        other_lost_focus = !gtk_window_is_active(other_win);
        auto middle = host_call(watcher.bus, sender, path, "org.kde.StatusNotifierItem", "SecondaryActivate",
                                g_variant_new("(ii)", 20, 30));

        // The menu the host shows on a right click, and a click on its second item.
        const std::string& menu = props["Menu"];  // printed in quotes
        const std::string menu_path = menu.starts_with("'/") ? menu.substr(1, menu.size() - 2) : "/";
        auto got = host_call(watcher.bus, sender, menu_path, "com.canonical.dbusmenu", "GetLayout",
                             g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        if (got->reply) layout = menu_items(got->reply);
        layout_error = got->error;
        if (layout.size() == 2) {
            const int quit_id = std::stoi(layout[1].substr(0, layout[1].find(':')));
            auto event = host_call(watcher.bus, sender, menu_path, "com.canonical.dbusmenu", "Event",
                                   g_variant_new("(isvu)", quit_id, "clicked", g_variant_new_string(""), 0u));
            event_error = event->error;
            loop_until(5, [&] { return !menu_events.empty(); });
        }

        // A host without dbusmenu support asks the item to show its own menu.
        auto context = host_call(watcher.bus, sender, path, "org.kde.StatusNotifierItem", "ContextMenu",
                                 g_variant_new("(ii)", 40, 40));
        context_error = context->error;
        popup = loop_until(5, [] { return shown_popup_menu() != nullptr; });
        if (GtkWidget* m = shown_popup_menu()) gtk_menu_popdown(GTK_MENU(m));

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
    EXPECT_EQ(props["Title"], "'Tip'");
    EXPECT_EQ(props["Status"], "'Active'");
    EXPECT_EQ(props["Category"], "'ApplicationStatus'");
    EXPECT_EQ(props["ItemIsMenu"], "false") << "hosts then open the menu on a left click";
    // ARGB, most significant byte first.
    EXPECT_EQ(props["IconPixmap"], "[(1, 2, [0xff, 0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60])]");
    EXPECT_EQ(props["ToolTip"], "('', [], 'Tip', '')");
    EXPECT_EQ(activate_error, "");
    EXPECT_TRUE(shown_and_focused) << "Activate did not show and focus the hidden window";
    EXPECT_TRUE(other_lost_focus);
    // Activate is the release of a left click, SecondaryActivate of a middle one, ContextMenu of
    // a right one (kind/button/state: click 0, left 0 middle 2 right 1, up 1).
    EXPECT_EQ(clicks, (std::vector<std::string>{"0/0/1", "0/2/1", "0/1/1"}));
    ASSERT_EQ(layout.size(), 2u) << ::testing::PrintToString(layout) << " " << layout_error << " " << props["Menu"];
    EXPECT_TRUE(layout[0].ends_with(":Show")) << layout[0];
    EXPECT_TRUE(layout[1].ends_with(":Quit__")) << layout[1];
    EXPECT_EQ(event_error, "");
    EXPECT_EQ(menu_events, (std::vector<std::string>{"quit"}));
    EXPECT_EQ(context_error, "");
    EXPECT_TRUE(popup) << "ContextMenu showed no menu";
    EXPECT_EQ(steps, (std::vector<std::string>{"created shown", "registered", "gone", "tray not shown", "shown",
                                               "registered again"}));
}

// A panel as a desktop's window manager announces it: the part of the screen left for windows
// (_NET_WORKAREA), behind the check window that says a manager runs and what it supports.
struct FakePanel {
    Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    ::Window check = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);

    explicit FakePanel(long height) {
        const ::Window root = DefaultRootWindow(x);
        XChangeProperty(x, check, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&check), 1);
        XChangeProperty(x, root, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&check), 1);
        Atom supported[] = {atom("_NET_WORKAREA")};
        XChangeProperty(x, root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(supported), 1);
        long area[] = {0, 0, DisplayWidth(x, DefaultScreen(x)), DisplayHeight(x, DefaultScreen(x)) - height};
        XChangeProperty(x, root, atom("_NET_WORKAREA"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(area), 4);
        XSync(x, False);
    }
    ~FakePanel() {
        const ::Window root = DefaultRootWindow(x);
        for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_WORKAREA"}) {
            XDeleteProperty(x, root, atom(name));
        }
        XDestroyWindow(x, check);
        XSync(x, False);
    }
    Atom atom(const char* name) const { return XInternAtom(x, name, False); }
};

// ctest runs this on a laptop's screen (xvfb-run -s "-screen 0 1366x768x24") with a 40 px panel:
// the window asked for at 1280x800 with a 1024x768 minimum opens inside the 1366x728 left to it,
// so its title bar's buttons and its bottom can be reached, and the user can make it smaller; a
// 600x700 window with a window manager's frame of 34 px in height is made as much lower.
TEST_F(GtkSmoke, WindowFitsTheWorkArea) {
    int free_width = 0, free_height = 0;
    int width = 0, height = 0;
    XSizeHints hints{};
    constexpr int kFrameSide = 2, kFrameTop = 30, kFrameBottom = 4;  // a title bar and thin borders
    int framed_width = 0, framed_height = 0;
    XSizeHints framed_hints{};
    AppConfig c;  // no window before the panel is up: the work area is read when one is made
    c.app_scheme = [](const SchemeRequest&) { return html("<!doctype html><p>x</p>"); };
    AppBuilder b;
    b.setup([&](App& app) {
        exit_after(app, 60);
        Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        free_width = DisplayWidth(x, DefaultScreen(x));
        free_height = DisplayHeight(x, DefaultScreen(x)) - 40;
        FakePanel panel(40);
        // GTK looks for a window manager again at most every 15 s.
        GdkMonitor* monitor = gdk_display_get_monitor(gdk_display_get_default(), 0);
        ASSERT_TRUE(loop_until(20, [&] {
            GdkRectangle area;
            gdk_monitor_get_workarea(monitor, &area);
            return area.height == free_height;
        })) << "GTK does not see the panel's work area";
        // Opened at `size` with `min`, and mapped.
        const auto open = [&](const char* label, WindowSizes asked, bool decorated) -> GtkWindow* {
            WindowConfig w;
            w.label = label;
            w.width = asked.size.width;
            w.height = asked.size.height;
            w.min_width = asked.min.width;
            w.min_height = asked.min.height;
            w.decorations = decorated;
            if (!app.create_window(w).ok()) return nullptr;
            GtkWindow* win = gtk_window_parts(label)->window;
            loop_until(10, [&] { return gtk_widget_get_mapped(GTK_WIDGET(win)) != FALSE; });
            return win;
        };
        GtkWindow* win = open("main", {{1280, 800}, {1024, 768}}, false);
        ASSERT_TRUE(win);
        loop_until(1, [] { return false; });
        gtk_window_get_size(win, &width, &height);
        long supplied = 0;
        XGetWMNormalHints(x, GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(win))), &hints, &supplied);

        // A window the window manager frames (a sign-in window's size): once the manager says how
        // thick its frame is, the window with its frame fits.
        GtkWindow* framed = open("signin", {{600, 700}, {400, 700}}, true);
        ASSERT_TRUE(framed);
        const ::Window framed_id = GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(framed)));
        long extents[] = {kFrameSide, kFrameSide, kFrameTop, kFrameBottom};
        XChangeProperty(x, framed_id, panel.atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(extents), 4);
        XSync(x, False);
        loop_until(5, [&] {
            gtk_window_get_size(framed, &framed_width, &framed_height);
            return framed_height != 700;
        });
        loop_until(1, [] { return false; });
        gtk_window_get_size(framed, &framed_width, &framed_height);
        XGetWMNormalHints(x, framed_id, &framed_hints, &supplied);
        app.exit(0);
    });
    auto app = b.build(std::move(c));
    ASSERT_TRUE(app.ok()) << app.error();
    ASSERT_EQ((*app)->run(), 0);
    EXPECT_EQ(width, std::min(1280, free_width));
    EXPECT_EQ(height, std::min(800, free_height));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, std::min(1024, free_width));
    EXPECT_EQ(hints.min_height, std::min(768, free_height));
    EXPECT_EQ(framed_width, std::min(600, free_width - 2 * kFrameSide));
    EXPECT_EQ(framed_height, std::min(700, free_height - kFrameTop - kFrameBottom));
    EXPECT_TRUE(framed_hints.flags & PMinSize);
    EXPECT_EQ(framed_hints.min_width, 400);
    EXPECT_EQ(framed_hints.min_height, std::min(700, free_height - kFrameTop - kFrameBottom));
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

// No window shows a page of ours in a frame: a foreign page in a window without the bridge (a
// sign-in window) that frames one gets nothing of it. The framed page would have our origin;
// here its call would reach the permission check.
TEST_F(GtkSmoke, NoWindowShowsAnAppPageInAFrame) {
    const std::string framing = "<!doctype html><iframe src=\"quillmar-app://localhost/framed.html\"></iframe>";
    quillmar::testing::LoopbackServer foreign({quillmar::testing::LoopbackServer::reply(200, framing, "Content-Type: text/html\r\n"),
                                               quillmar::testing::LoopbackServer::reply(404, "")});
    std::vector<std::string> asked;  // command|label
    AppConfig c = bridged_main_window();
    WindowConfig signin;
    signin.label = "signin";
    signin.url = foreign.base_url() + "/sign-in";
    c.windows.push_back(signin);
    c.permission_check = [&](const CallOrigin& o) {
        asked.push_back(std::string(o.command) + "|" + std::string(o.window_label));
        return false;
    };
    c.app_scheme = [](const SchemeRequest& r) {
        if (r.path == "/framed.html") {
            return html("<!doctype html><script>fetch('ipc://localhost/framed', {method: 'POST',"
                        " headers: {'Content-Type': 'application/json'}, body: '{}'})</script>");
        }
        return html("<!doctype html><p>main</p>");
    };
    AppBuilder b;
    b.setup([&](App& app) {
        exit_after(app, 30);
        loop_until(4, [&] { return !asked.empty(); });  // a framed page calls at once
        app.exit(0);
    });
    auto app = b.build(std::move(c));
    ASSERT_TRUE(app.ok()) << app.error();
    ASSERT_EQ((*app)->run(), 0);
    ASSERT_FALSE(foreign.requests().empty()) << "the sign-in window never loaded the foreign page";
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "framed|signin"), 0) << "an app page ran in a frame of the sign-in window";
}

// A logout's SIGTERM, the terminal's SIGINT and SIGHUP reach the application's handler on the
// loop, as one more event, and end nothing by themselves while it runs; the delayed work of
// run_after comes on the loop too. Once the application is gone they end the process again.
TEST_F(GtkSmoke, EndSignalsArriveOnTheLoopWhileTheAppRuns) {
    const auto disposition = [](int sig) {
        struct sigaction now {};
        ::sigaction(sig, nullptr, &now);
        return now.sa_handler == SIG_DFL ? "default" : "taken";
    };
    ASSERT_STREQ(disposition(SIGTERM), "default");
    std::vector<std::string> seen;
    const std::thread::id loop_thread = std::this_thread::get_id();
    AppBuilder b;
    b.on_end_requested([&](App&) {
        seen.push_back(std::string("end request") + (g_main_current_source() && std::this_thread::get_id() == loop_thread
                                                         ? " on the loop"
                                                         : " elsewhere"));
    });
    b.setup([&](App& app) {
        exit_after(app, 30);
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            seen.push_back(std::string("SIGTERM ") + disposition(SIGTERM));
            ::kill(::getpid(), sig);
            ASSERT_TRUE(loop_until(10, [&] { return seen.back().starts_with("end request"); })) << sig;
        }
        app.run_after(std::chrono::milliseconds(200), [&] {
            seen.push_back("after 200 ms");
            app.exit(0);
        });
    });
    {
        auto app = b.build(one_plain_window());
        ASSERT_TRUE(app.ok()) << app.error();
        ASSERT_EQ((*app)->run(), 0);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"SIGTERM taken", "end request on the loop", "SIGTERM taken",
                                              "end request on the loop", "SIGTERM taken", "end request on the loop",
                                              "after 200 ms"}));
    EXPECT_STREQ(disposition(SIGTERM), "default");
    EXPECT_STREQ(disposition(SIGHUP), "default");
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

// The shell's own question on a real display: its texts exactly as given (never read as
// markup), Cancel focused and the default, the accept button inactive for its delay, and every
// way out but the accept button answering no.
TEST_F(GtkSmoke, ConfirmDialog) {
    std::vector<std::string> checks;
    std::vector<std::string> answers;
    const ConfirmDialog d{.title = "Confirm <b>launch</b>",
                          .heading = "Launch <i>this</i>?",
                          .message = "a & b <br>",
                          .details = "Program:\n  \"<span>/x</span>\"",
                          .accept = "_Launch",
                          .cancel = "_Cancel",
                          .accept_delay = std::chrono::milliseconds(400)};
    AppBuilder b;
    b.setup([&](App& app) {
        exit_after(app, 30);
        auto ask = [&] { return app.ask("main", d, [&](bool yes) { answers.push_back(yes ? "yes" : "no"); }); };
        auto shown = [&]() -> GtkWidget* {
            GtkWidget* found = nullptr;
            GList* all = gtk_window_list_toplevels();
            for (GList* l = all; l; l = l->next) {
                GtkWidget* w = GTK_WIDGET(l->data);
                const char* title = gtk_window_get_title(GTK_WINDOW(w));
                if (GTK_IS_DIALOG(w) && gtk_widget_get_visible(w) && title && d.title == title) found = w;
            }
            g_list_free(all);
            return found;
        };
        // A key as the keyboard delivers it to the dialog: through the grab, bindings, mnemonics.
        auto key = [&](guint keyval, GdkModifierType mods) {
            GtkWidget* w = shown();
            if (!w) return;
            GdkDisplay* display = gdk_display_get_default();
            GdkKeymapKey* keys = nullptr;
            gint n = 0;
            gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n);
            for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
                GdkEvent* e = gdk_event_new(type);
                e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(w)));
                e->key.time = GDK_CURRENT_TIME;
                e->key.keyval = keyval;
                e->key.state = mods;
                e->key.hardware_keycode = n > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
                gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
                gtk_main_do_event(e);
                gdk_event_free(e);
            }
            g_free(keys);
            loop_until(1, [&] { return shown() == nullptr; });
        };

        ASSERT_TRUE(ask().ok());
        GtkWidget* dialog = shown();
        ASSERT_TRUE(dialog);
        std::vector<std::string> labels;
        std::function<void(GtkWidget*)> walk = [&](GtkWidget* w) {
            if (GTK_IS_LABEL(w) && !gtk_label_get_use_markup(GTK_LABEL(w))) labels.push_back(gtk_label_get_label(GTK_LABEL(w)));
            if (GTK_IS_TEXT_VIEW(w)) {
                GtkTextBuffer* buf = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
                GtkTextIter a, z;
                gtk_text_buffer_get_bounds(buf, &a, &z);
                char* text = gtk_text_buffer_get_text(buf, &a, &z, FALSE);
                labels.push_back(std::string("details ") + text + (gtk_text_view_get_editable(GTK_TEXT_VIEW(w)) ? " editable" : ""));
                g_free(text);
            }
            if (GTK_IS_CONTAINER(w)) {
                GList* kids = gtk_container_get_children(GTK_CONTAINER(w));
                for (GList* k = kids; k; k = k->next) walk(GTK_WIDGET(k->data));
                g_list_free(kids);
            }
        };
        walk(gtk_dialog_get_content_area(GTK_DIALOG(dialog)));
        checks.insert(checks.end(), labels.begin(), labels.end());
        GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        checks.push_back(std::string("focus ") + (gtk_window_get_focus(GTK_WINDOW(dialog)) == cancel ? "cancel" : "other") +
                         (gtk_widget_has_default(cancel) ? ", cancel default" : ""));
        checks.push_back(std::string("accept ") + (gtk_widget_get_sensitive(accept) ? "active" : "inactive"));
        key(GDK_KEY_l, GDK_MOD1_MASK);  // too early: nothing
        checks.push_back(std::string("early ") + (shown() ? "open" : "closed"));
        loop_until(2, [&] { return gtk_widget_get_sensitive(accept) != FALSE; });
        key(GDK_KEY_l, GDK_MOD1_MASK);
        checks.push_back(std::string("after the delay ") + (shown() ? "open" : "closed"));

        for (guint k : {GDK_KEY_Return, GDK_KEY_Escape}) {
            ASSERT_TRUE(ask().ok());
            key(k, GdkModifierType(0));
            checks.push_back(std::string(gdk_keyval_name(k)) + (shown() ? " open" : " closed"));
        }
        // The dialog goes with its window (a close request meanwhile is refused by the dialog's grab).
        ASSERT_TRUE(ask().ok());
        gtk_widget_destroy(GTK_WIDGET(gtk_window_parts("main")->window));
        loop_until(2, [&] { return shown() == nullptr; });
        Status nowhere = ask();
        checks.push_back(nowhere.ok() ? "asked without a window" : nowhere.error());
        app.exit(0);
    });
    auto app = b.build(one_plain_window());
    ASSERT_TRUE(app.ok()) << app.error();
    ASSERT_EQ((*app)->run(), 0);
    EXPECT_EQ(checks, (std::vector<std::string>{"Launch <i>this</i>?", "a & b <br>", "details Program:\n  \"<span>/x</span>\"",
                                                "_Cancel", "_Launch", "focus cancel, cancel default", "accept inactive", "early open",
                                                "after the delay closed", "Return closed", "Escape closed",
                                                "window main not found"}));
    EXPECT_EQ(answers, (std::vector<std::string>{"yes", "no", "no", "no"}));
}

}  // namespace
}  // namespace quillmar::webview

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const quillmar::testing::TestHome home("qm-gtk");
    quillmar::webview::g_home = home.root();
    // The tray looks for its hosts on the session bus: one of this program's own, empty but for
    // what a test puts there (no accessibility bus either).
    ::setenv("NO_AT_BRIDGE", "1", 1);
    const quillmar::testing::PrivateSessionBus bus(home.root() / "bus");
    if (!bus.ok()) {
        std::fprintf(stderr, "%s\n", bus.error().c_str());
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // GLib's shared session connection (the desktop settings reader takes one) ends the process
    // with SIGTERM when its bus goes away, as a desktop session's end should: this bus goes first.
    if (GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        g_dbus_connection_set_exit_on_close(session, FALSE);
        g_object_unref(session);
    }
    return result;
}
