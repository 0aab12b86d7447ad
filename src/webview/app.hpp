#pragma once
// The application: its windows (found by label), tray, managed state, events to pages, the
// main-thread queue and the event loop. Built by AppBuilder, on the GTK backend or a fake.
//
//   AppBuilder b;
//   b.args(argv)                                   // program path first
//    .single_instance([](App& app, const SecondInstance& s) { ... })
//    .on_window_event([](Window& w, WindowEvent& e) {
//        if (w.label() == "main" && e.kind == WindowEvent::Kind::close_requested) {
//            e.prevent_close();
//            (void)w.hide();
//        }
//    })
//    .on_menu_event([](App& app, const MenuEvent& e) { ... })
//    .on_end_requested([](App& app) { ... })        // a logout, a shutdown, the terminal
//    .plugin({"deep-link", init_fn, nullptr})
//    .manage(std::make_shared<OfflineDb>(...))
//    .setup([](App& app) { ... })                  // after the configured windows exist
//    .invoke_handler(dispatch_invoke);
//   Result<std::unique_ptr<App>> app = b.build(std::move(config));
//   if (!app) panic(...);
//   return (*app)->run();                          // the exit code given to exit()
//
// Threads: everything here runs on the main thread (the one that calls run()), except
// run_on_main_thread() and Responder::respond(), which any thread may call. Handlers never let
// an exception escape into the backend: it is reported through
// support::report_escaped_exception and the event is otherwise ignored.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "support/json.hpp"
#include "support/result.hpp"
#include "webview/confirm_dialog.hpp"
#include "webview/ipc.hpp"
#include "webview/menu.hpp"
#include "webview/scheme.hpp"
#include "webview/tray.hpp"

namespace quillmar::webview {

struct Backend;
class Window;
struct WindowHooks;  // navigation.hpp

struct WindowConfig {
    std::string label;  // unique among open windows
    std::string title;
    // A path on the app origin ("index.html", "/login/") or an absolute URL ("https://...").
    std::string url = "index.html";
    int width = 800;
    int height = 600;
    int min_width = 0;   // 0: no minimum
    int min_height = 0;
    bool visible = true;
    bool decorations = true;
    bool resizable = true;
    bool focused = true;
    // Inject the page-side IPC bridge (bridge.hpp). Only the main window gets it. Such a window
    // only ever shows the app origin (app_only.hpp): the bridge and events reach its page only
    // while the top frame is of that origin; a top-frame navigation or new-window request
    // elsewhere is cancelled, and its URL handed to `open_elsewhere` when the user asked for it
    // (unset: just cancelled); a page that ends elsewhere is replaced by the last app page.
    bool bridge = false;
    std::function<void(const std::string& url)> open_elsewhere;
    // The foreign pages the window's pages may show in a frame (the policy's frame-src); unset: none.
    std::function<bool(const std::string& url)> frame_allowed;
    std::optional<Menu> menu;  // a menu bar above the page; clicks go to the menu listener
    // Navigation, popup and page-load handlers, init scripts, submenus (navigation.hpp).
    std::shared_ptr<const WindowHooks> hooks;
};

// Where the web views keep website data (local storage, cookies) and their cache. Unset: the
// engine's default folders, which on Linux are readable by every user of the machine.
struct WebsiteDataFolders {
    std::optional<std::filesystem::path> data;
    std::optional<std::filesystem::path> cache;
};

struct AppConfig {
    std::string identifier;            // names the single-instance socket ("com.example.app")
    std::vector<WindowConfig> windows;  // created when the loop is ready, before the setup step
    std::optional<Image> default_window_icon;
    PermissionCheck permission_check;  // unset: every command is refused
    SchemeHandler app_scheme;          // pages at kAppOrigin; unset: 404
    SchemeHandler asset_scheme;        // local files at kAssetOrigin; unset: 403
    WebsiteDataFolders website_data;
    // Where the single-instance guard lives when the system names no runtime folder of the
    // user's: a private folder of the program's own (never the shared temporary folder).
    std::optional<std::filesystem::path> instance_fallback_dir;
};

struct WindowEvent {
    enum class Kind { close_requested, destroyed };
    Kind kind = Kind::close_requested;

    // For close_requested: keep the window open (the handler may then hide it).
    void prevent_close() { close_prevented_ = true; }
    bool close_prevented() const { return close_prevented_; }

private:
    bool close_prevented_ = false;
};

// The second start's command line, program path first, and its working folder.
struct SecondInstance {
    std::vector<std::string> argv;
    std::string cwd;
};

using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;
using MenuEventHandler = std::function<void(App&, const MenuEvent&)>;
using SecondInstanceHandler = std::function<void(App&, const SecondInstance&)>;
using SetupHandler = std::function<void(App&)>;
// The system asks the program to end (backend.hpp's end_requested): registered, the request no
// longer ends the process by itself; the handler decides, and may be called again.
using EndRequestHandler = std::function<void(App&)>;

// A slot for a framework plugin (deep links, notifications, updater, process). `init` runs
// while the application is built, in registration order; a failure fails the build.
// `invoke` receives the page's "plugin:<name>|<cmd>" calls that passed the permission check.
struct Plugin {
    std::string name;
    std::function<Status(App&)> init;
    InvokeHandler invoke;
};

// The failure of an operation on a window that is not open: "window <label> not found".
Error window_not_found(std::string_view label);

// A window found by label. Each operation finds the window again by its label: once the window
// is gone they fail with window_not_found (callers that ignore failures may do so).
class Window {
public:
    Window(App& app, std::string label) : app_(&app), label_(std::move(label)) {}
    const std::string& label() const { return label_; }
    App& app() const { return *app_; }

    Status show();
    Status hide();
    Status minimize();
    Status unminimize();
    Status set_focus();
    Status toggle_maximize();
    // Starts moving the window with the pointer (a page's own title bar, on a press).
    Status start_dragging();
    Result<bool> is_visible() const;
    Result<bool> is_minimized() const;
    Result<bool> is_maximized() const;
    // Asks to close, as the user's close button does: the window-event listener may prevent it.
    Status close();
    // Runs a script in the page; its result is dropped.
    Status eval(const std::string& script);
    // Turns the web view's own right-click menu on or off.
    Status set_default_context_menu_enabled(bool enabled);

private:
    App* app_;
    std::string label_;
};

class App {
public:
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs the event loop until exit(); returns its code. A second start that handed its
    // arguments to the first returns 0 at once, without windows or setup.
    int run();
    // Stops the loop; run() then returns `code`.
    void exit(int code);
    // Queues `fn` to run on the main thread, in the loop. Safe from any thread.
    void run_on_main_thread(std::function<void()> fn);
    // Runs `fn` on the main thread once `delay` has passed, unless the application is gone by then.
    // From the main thread.
    void run_after(std::chrono::milliseconds delay, std::function<void()> fn);
    // Asks the user in a native dialog over the open window `label` (confirm_dialog.hpp);
    // `answered` runs later on the main thread, exactly once. Fails, and never answers, when the
    // window is not open or the dialog cannot be shown.
    Status ask(std::string_view label, const ConfirmDialog& dialog, std::function<void(bool)> answered);

    std::optional<Window> get_window(std::string_view label);
    // Creates a window now; a label already in use is refused.
    Result<Window> create_window(WindowConfig config);
    std::vector<std::string> window_labels() const;

    Result<std::string> create_tray(TrayConfig config);
    // True while some tray icon of this application is shown by a host (tray.hpp).
    bool tray_shown() const;
    // Runs `fn` with the new value each time tray_shown() changes: a first icon created, its
    // host gone or back. For the framework's own parts (app_events.hpp).
    void on_tray_shown_changed(std::function<void(bool shown)> fn);
    const std::optional<Image>& default_window_icon() const;

    // Emits `event` with `payload` to the page of window `label` (bridge listeners). The
    // message travels as one JSON value passed as data, never spliced into script text. A
    // missing window is a silent no-op.
    void emit_to(std::string_view label, std::string_view event, const Json& payload);
    // The same with a payload whose members keep their order.
    void emit_to(std::string_view label, std::string_view event, const OrderedJson& payload);

    // The managed state of type T, or null when none was registered.
    template <class T>
    T* state() const {
        auto it = states_.find(std::type_index(typeid(T)));
        return it == states_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // Started by WebKitWebDriver: views are controlled by automation, the single-instance guard
    // is claimed only when free (never handed over), and the process quits when the automated
    // view closes.
    bool automation() const { return automation_; }
    bool handed_over() const { return handed_over_; }

    struct Core;  // the backend-independent machinery (app.cpp)

private:
    friend class AppBuilder;
    friend class Window;
    App();
    std::map<std::type_index, std::shared_ptr<void>> states_;
    bool automation_ = false;
    bool handed_over_ = false;
    std::unique_ptr<Core> core_;
};

class AppBuilder {
public:
    AppBuilder();
    ~AppBuilder();
    AppBuilder(AppBuilder&&) noexcept;
    AppBuilder& operator=(AppBuilder&&) noexcept;

    // The process's command line, program path first (handed over by a second start; the
    // argument "--automation" turns on automation mode: an end-to-end suite puts it in the
    // WebKitWebDriver capability "webkitgtk:browserOptions" {binary, args}).
    AppBuilder& args(std::vector<std::string> argv);
    AppBuilder& single_instance(SecondInstanceHandler handler);
    AppBuilder& on_window_event(WindowEventHandler handler);
    AppBuilder& on_menu_event(MenuEventHandler handler);
    AppBuilder& on_end_requested(EndRequestHandler handler);
    AppBuilder& plugin(Plugin plugin);
    template <class T>
    AppBuilder& manage(std::shared_ptr<T> value) {
        return manage_erased(std::type_index(typeid(T)), typeid(T).name(), std::move(value));
    }
    AppBuilder& setup(SetupHandler handler);
    AppBuilder& invoke_handler(InvokeHandler handler);

    // The parts in registration order: "single-instance", "window-event", "menu-event",
    // "end-request", "plugin:<name>", "state:<type>", "setup", "invoke-handler".
    const std::vector<std::string>& parts() const;

    // Builds on the GTK backend. Fails for a managed type registered twice, a window
    // definition with an empty or repeated label, a failed plugin, or a backend that cannot
    // start (no display).
    Result<std::unique_ptr<App>> build(AppConfig config);
    Result<std::unique_ptr<App>> build(AppConfig config, Backend backend);

private:
    AppBuilder& manage_erased(std::type_index type, std::string name, std::shared_ptr<void> value);
    template <class Handler>
    AppBuilder& keep(std::string part, Handler& slot, Handler handler);
    struct Parts;
    std::unique_ptr<Parts> p_;
};

}  // namespace quillmar::webview
