#pragma once
// The page's controls of its own window: "plugin:window|<cmd>" calls, after the permission
// check, always acting on the calling window (a page cannot steer another window).
//
//   await __QUILLMAR__.invoke('plugin:window|minimize');
//   await __QUILLMAR__.invoke('plugin:window|toggle_maximize');
//   await __QUILLMAR__.invoke('plugin:window|close');          // a close request: may hide
//   const max = await __QUILLMAR__.invoke('plugin:window|is_maximized');
//   bar.onmousedown = () => __QUILLMAR__.invoke('plugin:window|start_dragging');
//
// Also "show", "hide", "is_minimized", "is_visible". Any other command is not found. The
// builder adds this plugin unless the application registers its own "window" plugin.
#include "webview/app.hpp"

namespace quillmar::webview {

Plugin window_commands_plugin();

}  // namespace quillmar::webview
