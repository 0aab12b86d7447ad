/*
 * Sends desktop notifications over D-Bus as blocking calls. A send or an availability check finds
 * the bus address, opens a connection of its own and closes it at the end. Exchange makes GDBus's
 * asynchronous calls synchronous by turning a private main context until a callback marks the
 * operation done, with one timer that cancels whatever is still running. A send asks for the
 * service's capabilities first, because they decide whether the body must be escaped.
 */
#include "webview/gtk/notifications_dbus.hpp"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace quillmar::webview {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";

// One exchange with the service on a private main context: connect, call, wait for the reply,
// with one deadline over all of it.
class Exchange {
public:
    // The context becomes the thread's default before any operation starts, so that GDBus delivers
    // the callbacks to it. The deadline is in microseconds of the monotonic clock: 5000 ms adds
    // 5,000,000.
    explicit Exchange(std::chrono::milliseconds timeout)
        : ctx_(g_main_context_new()), cancel_(g_cancellable_new()), deadline_(g_get_monotonic_time() + timeout.count() * 1000) {
        g_main_context_push_thread_default(ctx_);
        timer_ = g_timeout_source_new(static_cast<guint>(timeout.count()));
        g_source_set_callback(timer_, &Exchange::on_deadline, this, nullptr);
        g_source_attach(timer_, ctx_);
    }
    // Must run on the thread that made the object, since the thread-default context is pushed and
    // popped there. The timer goes first, so that on_deadline cannot fire while the context is
    // being drained.
    ~Exchange() {
        g_source_destroy(timer_);
        g_source_unref(timer_);
        if (conn_) {
            g_dbus_connection_close_sync(conn_, nullptr, nullptr);
            g_object_unref(conn_);
        }
        // Let cancelled operations deliver their callbacks before the context goes.
        while (g_main_context_iteration(ctx_, FALSE)) {
        }
        g_main_context_pop_thread_default(ctx_);
        g_object_unref(cancel_);
        g_main_context_unref(ctx_);
    }
    // The timer holds `this`, so the object must stay where it is.
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Comes before call(), which uses conn_ unchecked. The message-bus flag makes GDBus introduce
    // itself to the bus, without which no service can be reached by name.
    Status connect(const std::string& address) {
        Pending p;
        g_dbus_connection_new_for_address(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, cancel_, &Exchange::on_connected, &p);
        wait(p);
        if (!p.conn) return err(failure("cannot connect to the session bus", p.error));
        conn_ = p.conn;
        return ok_status();
    }

    // The caller owns the reply and must unref it. `params` may be null for a method without
    // arguments; a floating one is taken over by the call.
    Result<GVariant*> call(const char* method, GVariant* params, const char* reply_type) {
        Pending p;
        // What is left of the shared deadline: if connecting took 1200 of 5000 ms, 3800 remain.
        // The floor of 1 keeps the value from turning negative, where -1 would mean GDBus's own
        // default.
        const gint64 left_ms = std::max<gint64>(1, (deadline_ - g_get_monotonic_time()) / 1000);
        g_dbus_connection_call(conn_, kName, kPath, kName, method, params, G_VARIANT_TYPE(reply_type),
                               G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(left_ms), cancel_, &Exchange::on_reply, &p);
        wait(p);
        if (!p.reply) return err(failure("the notification service did not take the notification", p.error));
        return p.reply;
    }

private:
    // Lives on the stack of connect() or call(), and the callback writes to it, so neither may
    // return before `done` is set.
    struct Pending {
        bool done = false;
        GDBusConnection* conn = nullptr;
        GVariant* reply = nullptr;
        GError* error = nullptr;
    };

    // Cancelling does not end wait() by itself: the cancelled operation still calls back, with an
    // error, and that sets `done`. An operation begun later fails at once on the same cancellable.
    static gboolean on_deadline(gpointer self) {
        auto* e = static_cast<Exchange*>(self);
        e->timed_out_ = true;
        g_cancellable_cancel(e->cancel_);
        return G_SOURCE_REMOVE;
    }
    static void on_connected(GObject*, GAsyncResult* res, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        p->conn = g_dbus_connection_new_for_address_finish(res, &p->error);
        p->done = true;
    }
    static void on_reply(GObject* source, GAsyncResult* res, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &p->error);
        p->done = true;
    }

    // Needs no time check of its own, as the timer is attached to the same context and wakes the
    // blocking iteration.
    void wait(Pending& p) {
        while (!p.done) g_main_context_iteration(ctx_, TRUE);
    }

    // Takes over `error` and frees it. timed_out_ is looked at first because our own deadline
    // shows up as a cancelled operation, not as a time-out error.
    std::string failure(const char* what, GError* error) {
        std::string text;
        if (timed_out_ || (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))) {
            text = std::string(what) + ": no answer within the time-out";
        } else if (error && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN)) {
            text = "no notification service is running";
        } else {
            text = std::string(what) + (error ? std::string(": ") + error->message : std::string());
        }
        if (error) g_error_free(error);
        return text;
    }

    GMainContext* ctx_;
    GCancellable* cancel_;
    GSource* timer_ = nullptr;
    gint64 deadline_;
    bool timed_out_ = false;
    GDBusConnection* conn_ = nullptr;
};

// Whether the service reads the body as markup (its capability "body-markup").
Result<bool> reads_body_markup(Exchange& x) {
    GVariant* reply = QM_TRY(x.call("GetCapabilities", nullptr, "(as)"));
    GVariantIter* caps = nullptr;
    const gchar* cap = nullptr;
    bool markup = false;
    // The iterator is ours to free, while the strings read with "&s" are borrowed from the reply,
    // which therefore has to outlive the loop.
    g_variant_get(reply, "(as)", &caps);
    while (g_variant_iter_next(caps, "&s", &cap)) markup = markup || g_strcmp0(cap, "body-markup") == 0;
    g_variant_iter_free(caps);
    g_variant_unref(reply);
    return markup;
}

// Both calls share one Exchange and so one time-out: a slow answer about capabilities leaves less
// time for Notify.
Status send_notification(const DbusNotificationOptions& o, const std::string& title, const std::string& raw_body) {
    const std::string address = QM_TRY(session_bus_address(o));
    Exchange x(o.timeout);
    QM_TRY(x.connect(address));
    // The text is the service's, not markup of ours: a link or an image (a local file, a
    // tracking address) shows as the text it is. The title is plain text in the protocol.
    std::string body = raw_body;
    if (QM_TRY(reads_body_markup(x))) {
        // Done only for a service that reads markup: any other would show the entities themselves,
        // for instance in place of the sign in "1 < 2".
        gchar* escaped = g_markup_escape_text(raw_body.c_str(), static_cast<gssize>(raw_body.size()));
        body = escaped;
        g_free(escaped);
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // The id 0 replaces no earlier notification, and -1 leaves the display time to the service.
    // g_variant_new uses up both builders, which stay empty: no actions, no hints.
    GVariant* params = g_variant_new("(susssasa{sv}i)", o.app_name.c_str(), 0u, "", title.c_str(), body.c_str(),
                                     &actions, &hints, -1);
    GVariant* reply = QM_TRY(x.call("Notify", params, "(u)"));
    g_variant_unref(reply);
    return ok_status();
}

// Asks with a harmless query that displays nothing, yet it blocks like a send. The call lets the
// bus start a service that it knows how to activate.
bool service_available(const DbusNotificationOptions& o) {
    auto address = session_bus_address(o);
    if (!address) return false;
    Exchange x(o.timeout);
    if (!x.connect(*address)) return false;
    auto reply = x.call("GetCapabilities", nullptr, "(as)");
    if (!reply) return false;
    g_variant_unref(*reply);
    return true;
}

}  // namespace

// An address in the options is returned as it is, even an empty one, while an empty environment
// variable counts as unset.
Result<std::string> session_bus_address(const DbusNotificationOptions& options) {
    if (options.bus_address) return *options.bus_address;
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && a[0]) return std::string(a);
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/') {
        const std::string socket = std::string(run) + "/bus";
        struct stat st{};
        // A plain file or directory of that name does not count: only a socket can be connected
        // to.
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            // The address syntax escapes anything outside its safe set.
            gchar* escaped = g_dbus_address_escape_value(socket.c_str());
            std::string address = std::string("unix:path=") + escaped;
            g_free(escaped);
            return address;
        }
    }
    return err("no session bus: notifications cannot be shown");
}

// Each function holds its own copy of the options, so the service does not depend on the
// argument's lifetime.
NotificationService make_dbus_notification_service(DbusNotificationOptions options) {
    NotificationService s;
    s.available = [options] { return service_available(options); };
    s.send = [options](const std::string& title, const std::string& body) -> Status {
        Status sent = send_notification(options, title, body);
        if (!sent) return err("Could not show the notification: " + sent.error());
        return sent;
    };
    return s;
}

}  // namespace quillmar::webview
