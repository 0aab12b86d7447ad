// A desktop panel's tray for the real-program suite: a StatusNotifierWatcher on the session bus
// (as XFCE's or KDE's panel keeps one) that starts the given command once it owns the watcher's
// name, and ends with it. On SIGUSR1 it clicks the menu item named by its second argument on the
// last item that registered, as a panel does when the user picks it from the icon's menu.
//
//   e2e_tray_host STATUS_FILE ITEM_LABEL COMMAND [ARGS...]
//
// STATUS_FILE gets one line per step: "pid <pid>", "registered <n>", "clicked <label>" or
// "click failed: <reason>".
#include <gio/gio.h>
#include <glib-unix.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/status_notifier_watcher.hpp"

namespace {

struct Host {
    GDBusConnection* bus = nullptr;
    GMainLoop* loop = nullptr;
    std::string status_file;
    std::string label;
    std::string item_bus, item_path;  // the item that registered last
    int registrations = 0;
    int exit_code = 0;
};

void note(const Host& h, const std::string& line) {
    if (std::FILE* f = std::fopen(h.status_file.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method, GVariant* params,
               GDBusMethodInvocation* call, gpointer data) {
    auto* h = static_cast<Host*>(data);
    if (std::string(method) == "RegisterStatusNotifierItem") {
        const gchar* arg = nullptr;
        g_variant_get(params, "(&s)", &arg);
        const std::string named = arg ? arg : "";
        // An item names either its object path (on the caller's connection) or a bus name.
        h->item_bus = named.starts_with("/") ? sender : named;
        h->item_path = named.starts_with("/") ? named : "/StatusNotifierItem";
        note(*h, "registered " + std::to_string(++h->registrations));
    }
    g_dbus_method_invocation_return_value(call, nullptr);
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                      gpointer data) {
    auto* h = static_cast<Host*>(data);
    const std::string n = name;
    if (n == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (n == "ProtocolVersion") return g_variant_new_int32(0);
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    if (!h->item_bus.empty()) g_variant_builder_add(&items, "s", (h->item_bus + h->item_path).c_str());
    return g_variant_builder_end(&items);
}

// A call to the item's process; the reply, or null with `error` set.
GVariant* call(Host& h, const std::string& path, const char* interface, const char* method, GVariant* args,
               std::string& error) {
    GError* e = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(h.bus, h.item_bus.c_str(), path.c_str(), interface, method, args,
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &e);
    if (e) {
        error = e->message;
        g_error_free(e);
    }
    return reply;
}

// The id of the top-level menu item labelled `label` in a dbusmenu layout, or -1.
int item_id(GVariant* layout_reply, const std::string& label) {
    guint revision = 0;
    GVariant* root = nullptr;
    g_variant_get(layout_reply, "(u@(ia{sv}av))", &revision, &root);
    GVariant* children = g_variant_get_child_value(root, 2);
    int found = -1;
    for (gsize i = 0; i < g_variant_n_children(children) && found < 0; ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        gint32 id = 0;
        g_variant_get_child(child, 0, "i", &id);
        GVariant* props = g_variant_get_child_value(child, 1);
        const gchar* text = nullptr;
        if (g_variant_lookup(props, "label", "&s", &text) && text && label == text) found = id;
        g_variant_unref(props);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    return found;
}

std::string click(Host& h) {
    if (h.item_bus.empty()) return "no item has registered";
    std::string error;
    GVariant* menu = call(h, h.item_path, "org.freedesktop.DBus.Properties", "Get",
                          g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), error);
    if (!menu) return "Menu: " + error;
    GVariant* path_value = nullptr;
    g_variant_get(menu, "(v)", &path_value);
    const std::string menu_path = g_variant_get_string(path_value, nullptr);
    g_variant_unref(path_value);
    g_variant_unref(menu);
    GVariant* layout = call(h, menu_path, "com.canonical.dbusmenu", "GetLayout",
                            g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), error);
    if (!layout) return "GetLayout: " + error;
    const int id = item_id(layout, h.label);
    g_variant_unref(layout);
    if (id < 0) return "no menu item " + h.label;
    GVariant* done = call(h, menu_path, "com.canonical.dbusmenu", "Event",
                          g_variant_new("(isvu)", id, "clicked", g_variant_new_string(""), 0u), error);
    if (!done) return "Event: " + error;
    g_variant_unref(done);
    return "";
}

gboolean on_usr1(gpointer data) {
    auto* h = static_cast<Host*>(data);
    const std::string failed = click(*h);
    note(*h, failed.empty() ? "clicked " + h->label : "click failed: " + failed);
    return G_SOURCE_CONTINUE;
}

void on_child_exit(GPid pid, gint status, gpointer data) {
    auto* h = static_cast<Host*>(data);
    h->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    g_spawn_close_pid(pid);
    g_main_loop_quit(h->loop);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s STATUS_FILE ITEM_LABEL COMMAND [ARGS...]\n", argv[0]);
        return 64;
    }
    Host h;
    h.status_file = argv[1];
    h.label = argv[2];
    h.loop = g_main_loop_new(nullptr, FALSE);
    GError* e = nullptr;
    h.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e);
    if (!h.bus) {
        std::fprintf(stderr, "no session bus: %s\n", e ? e->message : "");
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(quillmar::testing::kStatusNotifierWatcherXml, nullptr);
    static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
    g_dbus_connection_register_object(h.bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, &h, nullptr,
                                      nullptr);
    g_dbus_node_info_unref(node);
    // The name is ours before the program starts, so its tray finds a host at once.
    GVariant* owned = g_dbus_connection_call_sync(h.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &e);
    guint32 result = 0;
    if (owned) {
        g_variant_get(owned, "(u)", &result);
        g_variant_unref(owned);
    }
    if (result != 1) {
        std::fprintf(stderr, "cannot own the watcher's name\n");
        return 1;
    }
    g_unix_signal_add(SIGUSR1, on_usr1, &h);
    note(h, "pid " + std::to_string(::getpid()));

    GPid child = 0;
    if (!g_spawn_async(nullptr, argv + 3, nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                       nullptr, &child, &e)) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[3], e ? e->message : "");
        return 1;
    }
    g_child_watch_add(child, on_child_exit, &h);
    g_main_loop_run(h.loop);
    return h.exit_code;
}
