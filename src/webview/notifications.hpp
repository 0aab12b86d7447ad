#pragma once
// Desktop notifications for the page: whether they can be shown, and showing one with a title
// and a body through the desktop's notification service.
//
//   auto service = std::make_shared<NotificationService>(make_dbus_notification_service({}));  // gtk/
//   builder.plugin(notification_plugin(service));
//
// Page side:
//   await invoke("plugin:notification|is_permission_granted");      // true / false
//   await invoke("plugin:notification|request_permission");         // "granted" / "denied"
//   await invoke("plugin:notification|notify", {options: {title: "T", body: "B"}});  // null
//
// The desktop asks no per-program permission: it is granted exactly when a notification
// service answers, and denied when there is none (no session bus, or nobody showing
// notifications), so the page does not send what cannot be shown. Sending runs on a worker
// thread with the service's bounded time-out; the page's event loop never waits for it.
#include <functional>
#include <memory>
#include <string>

#include "support/result.hpp"
#include "webview/app.hpp"

namespace quillmar::webview {

inline constexpr std::string_view kNotificationPluginName = "notification";

struct NotificationService {
    // True when a notification service answers now. Bounded in time.
    std::function<bool()> available;
    // Shows one notification; fails with the reason when it cannot. Bounded in time.
    std::function<Status(const std::string& title, const std::string& body)> send;
};

// "is_permission_granted", "request_permission" and "notify" of "plugin:notification|"; the
// plugin's other commands are unknown.
Plugin notification_plugin(std::shared_ptr<const NotificationService> service);

}  // namespace quillmar::webview
