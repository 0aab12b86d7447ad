// Notifications through the session bus that dbus-run-session gives this program (one that
// activates no service: tests/webview/gtk/private_bus.conf.in), with a notification service of
// the test's own on it.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "webview/gtk/notifications_dbus.hpp"

namespace quillmar::webview {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNotifications = "org.freedesktop.Notifications";

// What keeps this program from running on the session bus it was given, or "" when nothing does.
// The cases need a bus of their own: one that answers, where they can claim the notification
// service's name and where no other service has it. Every step has a time limit, so a bus that
// never answers is reported rather than waited for.
std::string why_not_a_private_bus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return "there is no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";

    // The callback fills this in from inside the loop below; done is kept apart from conn and
    // error so that the wait ends on success and on failure alike.
    struct Connecting {
        GDBusConnection* conn = nullptr;
        GError* error = nullptr;
        bool done = false;
    } c;
    // GIO delivers an asynchronous result to the context that was thread-default when the call
    // began, so the push has to come before the connect. Otherwise the result would go to a
    // context that the loop below does not run.
    GMainContext* ctx = g_main_context_new();
    g_main_context_push_thread_default(ctx);
    GCancellable* cancel = g_cancellable_new();
    GSource* limit = g_timeout_source_new(3000);
    // Cancels the connect after 3000 ms. A cancelled call still ends through its callback, with
    // conn null and error set, and that is what lets the wait finish. The timer holds cancel
    // without a reference of its own.
    g_source_set_callback(limit, [](gpointer cancel) { g_cancellable_cancel(G_CANCELLABLE(cancel)); return G_SOURCE_REMOVE; },
                          cancel, nullptr);
    g_source_attach(limit, ctx);
    g_dbus_connection_new_for_address(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancel,
        [](GObject*, GAsyncResult* res, gpointer p) {
            auto* c = static_cast<Connecting*>(p);
            c->conn = g_dbus_connection_new_for_address_finish(res, &c->error);
            c->done = true;
        },
        &c);
    while (!c.done) g_main_context_iteration(ctx, TRUE);
    // The timer goes before the cancellable whose pointer it holds. Destroying it is also fine
    // when it has already fired, as the reference from g_timeout_source_new keeps the source alive
    // until the unref.
    g_source_destroy(limit);
    g_source_unref(limit);
    g_object_unref(cancel);

    std::string problem;
    if (!c.conn) {
        problem = std::string("the session bus at ") + address + " cannot be reached within 3 s" +
                  (c.error ? std::string(" (") + c.error->message + ")" : std::string());
    } else {
        // Someone owns the name, or the bus would start a service for it: the desktop's bus.
        GVariant* owner = g_dbus_connection_call_sync(c.conn, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner",
                                                      g_variant_new("(s)", kNotifications), G_VARIANT_TYPE("(b)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
        // The two calls run one after the other with 3000 ms each, so together with the connect
        // this check can take about 9 s. A failed call gives null, which is told apart from an
        // empty list further down.
        GVariant* activatable = g_dbus_connection_call_sync(
            c.conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListActivatableNames",
            nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, nullptr);
        bool taken = false;
        if (owner) {
            gboolean has = FALSE;
            g_variant_get(owner, "(b)", &has);
            taken = has;
            g_variant_unref(owner);
        }
        if (activatable) {
            GVariantIter* names = nullptr;
            const gchar* name = nullptr;
            g_variant_get(activatable, "(as)", &names);
            while (g_variant_iter_next(names, "&s", &name)) taken = taken || g_strcmp0(name, kNotifications) == 0;
            g_variant_iter_free(names);
            g_variant_unref(activatable);
        }
        // Checked before taken: when one of the two answers is missing, a false taken does not
        // mean that the name is free.
        if (!owner || !activatable) {
            problem = std::string("the session bus at ") + address + " does not answer within 3 s";
        } else if (taken) {
            problem = std::string("the session bus at ") + address +
                      " has a notification service of its own (the desktop's bus?)";
        }
        // This connection is the function's own, not the shared one that g_bus_get hands out, so
        // closing it touches no other user of the bus.
        g_dbus_connection_close_sync(c.conn, nullptr, nullptr);
        g_object_unref(c.conn);
    }
    if (c.error) g_error_free(c.error);
    g_main_context_pop_thread_default(ctx);
    g_main_context_unref(ctx);
    return problem;
}


// GDBus checks incoming calls against this description before on_call sees them: a method not
// listed here, or one with other argument types, gets its error from GDBus itself. The eight in
// arguments of Notify make the signature (susssasa{sv}i), which the format string in on_call has
// to match.
constexpr const char* kXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  </interface>
</node>)";

// Owns org.freedesktop.Notifications on the session bus from a thread of its own. A silent
// service takes calls and never answers them.
class NotificationServer {
public:
    struct Notice {
        std::string app, summary, body;
        int expire = 0;
    };

    // Returns once run() has finished trying to claim the name, so a case can call the service
    // straight after construction. ready_ is set whether or not the claim worked; a failed one
    // shows in what the case then expects.
    explicit NotificationServer(bool silent, std::vector<std::string> capabilities = {"body"})
        : silent_(silent), capabilities_(std::move(capabilities)) {
        // Started in the body and not in the initialiser list: run() uses loop_, mutex_ and
        // ready_cv_, which are declared after thread_ and would not be constructed yet.
        thread_ = std::thread([this] { run(); });
        std::unique_lock lock(mutex_);
        ready_cv_.wait(lock, [this] { return ready_; });
    }
    ~NotificationServer() {
        g_main_loop_quit(loop_);
        thread_.join();
    }
    // Gives a copy made under the lock, since on_call may be adding to the list on the server's
    // thread.
    std::vector<Notice> notices() {
        std::lock_guard lock(mutex_);
        return notices_;
    }

private:
    void run() {
        // Calls to a registered object are dispatched on the context that was thread-default at
        // registration. Pushing ctx first is what makes on_call run on this thread, inside
        // g_main_loop_run.
        GMainContext* ctx = g_main_context_new();
        g_main_context_push_thread_default(ctx);
        loop_ = g_main_loop_new(ctx, FALSE);
        GDBusConnection* conn = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
        static const GDBusInterfaceVTable vtable = {&NotificationServer::on_call, nullptr, nullptr, {nullptr}};
        guint reg = 0;
        if (conn && info) {
            // The object is registered before the name is asked for, so from the moment the name
            // has an owner a call to this path finds it. The user data, this, comes back in
            // on_call as self_ptr.
            reg = g_dbus_connection_register_object(conn, "/org/freedesktop/Notifications", info->interfaces[0],
                                                    &vtable, this, nullptr, nullptr);
            GVariant* r = g_dbus_connection_call_sync(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", kNotifications, 4u),
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (r) g_variant_unref(r);
        }
        {
            std::lock_guard lock(mutex_);
            ready_ = true;
        }
        ready_cv_.notify_all();
        g_main_loop_run(loop_);
        // A return function takes over the invocation it is given, so answering each held call is
        // also what releases it. The loop has ended by now, so on_call adds nothing more to held_.
        for (GDBusMethodInvocation* inv : held_) {
            g_dbus_method_invocation_return_dbus_error(inv, "org.test.Gone", "test over");
        }
        if (reg) g_dbus_connection_unregister_object(conn, reg);
        if (info) g_dbus_node_info_unref(info);
        if (conn) {
            g_dbus_connection_close_sync(conn, nullptr, nullptr);
            g_object_unref(conn);
        }
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(ctx);
        g_main_context_unref(ctx);
    }

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* inv, gpointer self_ptr) {
        auto* self = static_cast<NotificationServer*>(self_ptr);
        // Applies to GetCapabilities as well as Notify. Keeping inv without returning it leaves
        // the call open: the caller gets neither a value nor an error, and its own time limit has
        // to end the wait.
        if (self->silent_) {
            self->held_.push_back(inv);
            return;
        }
        if (g_strcmp0(method, "GetCapabilities") == 0) {
            std::vector<const gchar*> caps;
            for (const auto& c : self->capabilities_) caps.push_back(c.c_str());
            // The ^as format reads a null-terminated array and copies its strings, so pointers
            // borrowed from capabilities_ are enough.
            caps.push_back(nullptr);
            g_dbus_method_invocation_return_value(inv, g_variant_new("(^as)", caps.data()));
            return;
        }
        const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        guint32 replaces = 0;
        gint32 expire = 0;
        GVariant *actions = nullptr, *hints = nullptr;
        // Notify is the one other method in kXml. The & strings point into params and are not
        // freed, so the notice copies them; the @ values are new references, given back below.
        g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                      &expire);
        {
            std::lock_guard lock(self->mutex_);
            self->notices_.push_back({app, summary, body, expire});
        }
        g_variant_unref(actions);
        g_variant_unref(hints);
        g_dbus_method_invocation_return_value(inv, g_variant_new("(u)", 7u));
    }

    bool silent_;
    std::vector<std::string> capabilities_;
    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    std::mutex mutex_;
    std::condition_variable ready_cv_;
    bool ready_ = false;
    std::vector<Notice> notices_;
    // Used on the server's thread alone, by on_call and then by run() after its loop, so it needs
    // no lock.
    std::vector<GDBusMethodInvocation*> held_;
};

// Without a bus of its own every case fails at once, saying how to run the program, instead of
// waiting on a bus that never answers or showing notifications on the desktop. A failure rather
// than a skip: a run that checked nothing must not pass.
class NotificationsOnBus : public ::testing::Test {
protected:
    void SetUp() override {
        // The bus is probed once for the whole program, because a probe can take seconds; later
        // cases reuse the answer. A fatal failure in SetUp makes GoogleTest leave out the test
        // body.
        static const std::string problem = why_not_a_private_bus();
        if (!problem.empty()) {
            GTEST_FAIL() << problem << ". These cases need a session bus of their own: run the program under "
                         << "dbus-run-session with the private configuration, as ctest does.";
        }
    }
};

TEST_F(NotificationsOnBus, ARunningServiceShowsTitleAndBody) {
    NotificationServer server(false);
    auto service = make_dbus_notification_service({});
    EXPECT_TRUE(service.available());
    Status s = service.send("Starting soon: Hades", "Your session starts in about 5 minutes.");
    ASSERT_TRUE(s) << s.error();
    auto notices = server.notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].app, "Quillmar");
    EXPECT_EQ(notices[0].summary, "Starting soon: Hades");
    EXPECT_EQ(notices[0].body, "Your session starts in about 5 minutes.");
    // In the notification protocol -1 leaves the display time to the service.
    EXPECT_EQ(notices[0].expire, -1);
}

// A service that reads the body as markup gets it escaped, so a link or an image (a local file
// or a tracking address) in a notification from the service shows as the text it is. The title
// is plain text in the protocol: services show it as such, so it goes as it is.
TEST_F(NotificationsOnBus, MarkupInTheTextShowsAsText) {
    const std::string title = R"(<a href="https://evil.test/">Hades</a> & co)";
    // Holds the five characters that XML escapes: both angle brackets, the ampersand and both
    // kinds of quote. In the first row & 'soon' is expected as &amp; &apos;soon&apos;, in the
    // second it stays as it is.
    const std::string body = R"(<img src="file:///etc/passwd"/> starts <b>now</b> & 'soon')";
    struct Case {
        const char* name;
        std::vector<std::string> capabilities;
        std::string body;
    } cases[] = {
        {"a service with markup", {"body", "body-markup", "body-hyperlinks", "body-images"},
         "&lt;img src=&quot;file:///etc/passwd&quot;/&gt; starts &lt;b&gt;now&lt;/b&gt; &amp; &apos;soon&apos;"},
        {"a service of plain text", {"body"}, body},
    };
    for (const auto& c : cases) {
        NotificationServer server(false, c.capabilities);
        Status s = make_dbus_notification_service({}).send(title, body);
        ASSERT_TRUE(s) << c.name << ": " << s.error();
        auto notices = server.notices();
        ASSERT_EQ(notices.size(), 1u) << c.name;
        EXPECT_EQ(notices[0].summary, title) << c.name;
        EXPECT_EQ(notices[0].body, c.body) << c.name;
    }
}

TEST_F(NotificationsOnBus, ABusWithoutAServiceFailsAtOnce) {
    auto service = make_dbus_notification_service({});
    const auto started = std::chrono::steady_clock::now();
    // No NotificationServer is made here, so the name has no owner. The clock started before both
    // calls, so the 2 s cover available() and send together.
    EXPECT_FALSE(service.available());
    Status s = service.send("T", "B");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "Could not show the notification: no notification service is running");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

TEST_F(NotificationsOnBus, AServiceThatNeverAnswersTimesOut) {
    // The name has an owner here, unlike in the case above, so the failure has to come from the
    // missing answer and carries another text. The 3 s bound is ten times the time-out set below.
    NotificationServer server(true);
    DbusNotificationOptions o;
    o.timeout = 300ms;
    auto service = make_dbus_notification_service(o);
    const auto started = std::chrono::steady_clock::now();
    Status s = service.send("T", "B");
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("no answer within the time-out"), std::string::npos) << s.error();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

}  // namespace
}  // namespace quillmar::webview
