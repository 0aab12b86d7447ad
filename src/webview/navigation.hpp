#pragma once
// Windows that show outside pages and watch them: navigation handlers that may cancel, new-window
// (popup) handlers, page-load handlers, initialization scripts and a menu bar of submenus.
//
//   Result<WindowMenu> menu = make_window_menu({QM_TRY(make_submenu("Navigation", true,
//       {QM_TRY(make_menu_item("__oauthback__x", "Back", true))}))});
//   Result<Window> w = WindowBuilder(app, "x", QM_TRY(support::parse_url("https://example.com/")))
//       .title("Sign in")
//       .menu(*menu)
//       .initialization_script("...")
//       .inner_size(600, 700)
//       .on_new_window([&](const support::Url& url, const WindowFeatures& f) { ...; return NewWindowAnswer::deny(); })
//       .on_navigation([](const support::Url& target) { return target.host != "evil.example"; })
//       .on_page_load([](Window& w, const support::Url& url, PageLoad e) { ... })
//       .build();
//
// Handlers run on the main thread, for every navigation of the window's page (server redirects
// and fragment changes included), every window.open / target=_blank request and every page
// load. Such windows get no IPC bridge. A navigation whose URL does not parse goes on unseen.
// A handler that throws is reported like any escaped exception; its navigation is cancelled
// and its popup denied.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"
#include "support/url.hpp"
#include "webview/app.hpp"
#include "webview/menu.hpp"

namespace quillmar::webview {

// A submenu of a window's menu bar, holding plain items.
struct Submenu {
    std::string text;
    bool enabled = true;
    std::vector<MenuItem> items;
};

struct WindowMenu {
    std::vector<Submenu> submenus;  // left to right
};

// Each fails with a short reason: an empty id or text, an id used twice.
Result<MenuItem> make_menu_item(std::string id, std::string text, bool enabled);
Result<Submenu> make_submenu(std::string text, bool enabled, std::vector<MenuItem> items);
Result<WindowMenu> make_window_menu(std::vector<Submenu> submenus);

// What a page's request for a new window asked for. A window built with these features is the
// answer to that request: its web view is related to the opener's (so window.opener works) and
// the engine loads the requested page itself.
struct WindowFeatures {
    std::optional<int> x, y, width, height;
    std::string opener_label;  // the window whose page asked
};

struct NewWindowAnswer {
    enum class Kind { allow, create, deny };
    Kind kind = Kind::allow;
    std::string label;  // create: the window built for the request

    // The engine's own handling (on this platform: no window is opened).
    static NewWindowAnswer allow() { return {Kind::allow, {}}; }
    static NewWindowAnswer create(const Window& w) { return {Kind::create, w.label()}; }
    static NewWindowAnswer deny() { return {Kind::deny, {}}; }
};

enum class PageLoad { started, finished };

using NavigationHandler = std::function<bool(const support::Url& target)>;  // true: go on
using NewWindowHandler = std::function<NewWindowAnswer(const support::Url& url, const WindowFeatures& features)>;
using PageLoadHandler = std::function<void(Window& window, const support::Url& url, PageLoad event)>;

// What a backend attaches to a window, in the backend's terms (URLs as the engine gives them).
// Built by WindowBuilder; read by the GTK backend and the fake's simulations.
struct WindowHooks {
    std::vector<std::string> init_scripts;     // top frame, at document start, in this order
    std::optional<WindowMenu> menu_bar;
    std::optional<WindowFeatures> popup;       // set: the answer to the opener's request
    std::function<bool(const std::string& url)> navigation;
    std::function<NewWindowAnswer(const std::string& url, const WindowFeatures& features)> new_window;
    std::function<void(const std::string& url, PageLoad event)> page_load;
};

class WindowBuilder {
public:
    WindowBuilder(App& app, std::string label, support::Url url);

    WindowBuilder& title(std::string title);
    WindowBuilder& menu(WindowMenu menu);
    WindowBuilder& initialization_script(std::string script);
    WindowBuilder& inner_size(int width, int height);
    // A popup's request; its size, where given, wins over inner_size.
    WindowBuilder& window_features(const WindowFeatures& features);
    WindowBuilder& on_new_window(NewWindowHandler handler);
    WindowBuilder& on_navigation(NavigationHandler handler);
    WindowBuilder& on_page_load(PageLoadHandler handler);

    // Main thread only. Fails for a label already in use and with the backend's error.
    Result<Window> build();

private:
    App* app_;
    WindowConfig config_;
    support::Url url_;
    std::shared_ptr<WindowHooks> hooks_;
    NewWindowHandler new_window_;
    NavigationHandler navigation_;
    PageLoadHandler page_load_;
};

}  // namespace quillmar::webview
