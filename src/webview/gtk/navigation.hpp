#pragma once
// The GTK backend's side of navigation.hpp: init scripts, decide-policy, create (popups),
// load-changed, and menu bars of submenus. Used by gtk_windows.cpp only.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "webview/navigation.hpp"

namespace quillmar::webview::gtk {

void add_init_scripts(WebKitUserContentManager* ucm, const WindowHooks& hooks);

// The view of the window labelled so, or null.
using ViewOf = std::function<WebKitWebView*(const std::string& label)>;

// Connects the hooks to `view` (of the window `label`); they live as long as the view.
void connect_window_hooks(WebKitWebView* view, const std::string& label, std::shared_ptr<const WindowHooks> hooks,
                          ViewOf view_of);

// Keeps the top frame of `view` on the app origin (app_only.hpp): a navigation of it elsewhere,
// or a request for a new window elsewhere, is cancelled, and its URL handed to `open_elsewhere`
// (if set) when the user asked for it; a top frame that ends elsewhere all the same goes back to
// the last app page (at first `start_url`). Frames of the pages (an embedded captcha) load as the
// page's policy allows, those of foreign pages only where `frame_allowed` says so.
void keep_to_app_origin(WebKitWebView* view, const std::string& start_url,
                        std::function<void(const std::string& url)> open_elsewhere,
                        std::function<bool(const std::string& url)> frame_allowed);

// For a window without the bridge (a sign-in window showing a foreign site): no page of ours
// shows in a frame of it either.
void refuse_app_pages_in_frames(WebKitWebView* view);

// Appends the submenus to `bar`; `add_items` fills one submenu's GtkMenu with its items.
void add_submenus(GtkMenuShell* bar, const WindowMenu& menu,
                  const std::function<void(GtkMenuShell*, const Menu&)>& add_items);

}  // namespace quillmar::webview::gtk
