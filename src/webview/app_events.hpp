#pragma once
// App-level events a page can follow through a channel (updater_channel.hpp): "plugin:app|
// register_listener" and "remove_listener", as the framework's core offers them.
//
//   const close = await listen('__channel__:7', (e) => show(e.payload.shown));
//   await __QUILLMAR__.invoke('plugin:app|register_listener', {event: 'tray-shown', handler: '__CHANNEL__:7'});
//   await __QUILLMAR__.invoke('plugin:app|remove_listener', {event: 'tray-shown', channelId: 7});
//
// One event: "tray-shown", {shown: bool}, whether a tray icon of the application is shown by a
// host (App::tray_shown()). The listener gets the value at once, then every change. A window has
// one listener per event: a later registration (its page reloaded) takes the earlier one's place.
// Unknown events, a malformed channel and every other "plugin:app|" command are refused.
#include "webview/app.hpp"

namespace quillmar::webview {

inline constexpr std::string_view kTrayShownEvent = "tray-shown";

Plugin app_events_plugin();

}  // namespace quillmar::webview
