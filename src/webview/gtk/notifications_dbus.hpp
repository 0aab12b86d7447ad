#pragma once
// The freedesktop notification service (org.freedesktop.Notifications on the session bus),
// reached with GDBus on a private connection of the calling thread.
//
//   NotificationService s = make_dbus_notification_service({.app_name = "Quillmar"});
//   Status sent = s.send("Title", "Body");   // worker threads only: it blocks up to the time-out
//
// The bus is the one DBUS_SESSION_BUS_ADDRESS names, else $XDG_RUNTIME_DIR/bus when it
// exists. No bus is ever started on demand (no X11 autolaunch). Connecting and the calls
// together end within the time-out, whatever the other side does. Title and body are text: a
// service that reads the body as markup ("body-markup") gets it escaped; the title is plain
// text in the protocol and goes as it is.
#include <chrono>
#include <optional>
#include <string>

#include "support/result.hpp"
#include "webview/notifications.hpp"

namespace quillmar::webview {

struct DbusNotificationOptions {
    std::string app_name = "Quillmar";
    std::chrono::milliseconds timeout{5'000};
    std::optional<std::string> bus_address;  // none: from the environment, as above
};

// Where the session bus is, or why there is none.
Result<std::string> session_bus_address(const DbusNotificationOptions& options);

NotificationService make_dbus_notification_service(DbusNotificationOptions options);

}  // namespace quillmar::webview
