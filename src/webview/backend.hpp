#pragma once
// What the application core asks of a backend (GTK, or the fake of the tests), as a record of
// functions. Every function runs on the main thread except `post`. The backend reports what
// happens through the BackendHooks it is given by `start`.
//
//   Backend b = make_gtk_backend();       // gtk/gtk_backend.hpp
//   Backend f = fake->backend();          // fake/fake_backend.hpp
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "support/result.hpp"
#include "webview/app.hpp"
#include "webview/confirm_dialog.hpp"
#include "webview/scheme.hpp"
#include "webview/tray.hpp"

namespace quillmar::webview {

enum class WindowOp {
    show,
    hide,
    minimize,
    unminimize,
    focus,
    close,
    disable_context_menu,
    enable_context_menu,
    toggle_maximize,
    start_dragging,  // moves the window with the pointer, as its title bar would
};
enum class WindowQuery { visible, minimized, maximized };

// Largest request body a backend reads from a page (an IPC call or a form post). The biggest
// call the pages make is a library save: 20,000 entries of up to about 3 KiB each as they travel
// (each entry's JSON is quoted twice on the way).
inline constexpr std::size_t kMaxRequestBody = 64u << 20;

// A request body as the backend read it: all of its bytes, or why they are not all there. A
// body is never handed on in part.
struct BodyRead {
    std::string bytes;                   // empty unless the whole body came
    bool too_large = false;              // it passed kMaxRequestBody (the rest was left unread)
    std::optional<std::string> failure = std::nullopt;  // the read failed: the system's text
};
using BodyReceiver = std::function<void(BodyRead)>;

// The core's side, called by the backend on the main thread.
struct BackendHooks {
    std::function<void()> loop_ready;                          // create windows, run setup
    std::function<bool(const std::string& label)> close_requested;  // true: keep the window
    std::function<void(const std::string& label)> destroyed;
    std::function<void(const std::string& item_id)> menu_event;     // window menus
    std::function<void(const std::string& tray_id, const std::string& item_id)> tray_menu_event;
    std::function<void(const std::string& tray_id, const TrayIconEvent&)> tray_event;
    // A created tray icon stopped (false) or started again (true) being shown by a host.
    std::function<void(const std::string& tray_id, bool shown)> tray_shown;
    // The system asks the program to end: a logout or shutdown (SIGTERM here), the terminal's
    // interrupt or hang-up (SIGINT, SIGHUP). Set only when the application takes these requests;
    // the backend then receives them on the main loop instead of letting them end the process.
    std::function<void()> end_requested;
    std::function<SchemeResponse(const SchemeRequest&)> app_request;
    std::function<SchemeResponse(const SchemeRequest&)> asset_request;
    // IPC: called as the request arrives, before its body is read (`head.body` is empty), so the
    // call takes its place among the others then; `finish` may be called later, on the main
    // thread, exactly once. Returns where the body goes once read (on the main thread, once), or
    // nothing when the call is answered already and its body is not wanted.
    std::function<BodyReceiver(SchemeRequest head, std::function<void(SchemeResponse)> finish)> ipc_request;
};

struct StartOptions {
    bool automation = false;
    std::optional<Image> default_window_icon;  // every window's icon
    WebsiteDataFolders website_data;
};

// Result of the single-instance guard: this process is the first (the guard listens and calls
// the callback, on any thread, for every later start) or it handed its command line over.
enum class InstanceRole { primary, handed_over };

struct Backend {
    // Connects the hooks; fails when the backend cannot run (no display).
    std::function<Status(BackendHooks hooks, StartOptions options)> start;
    std::function<Status(const WindowConfig& config)> create_window;
    std::function<Status(const std::string& label, WindowOp op)> window_op;
    std::function<Result<bool>(const std::string& label, WindowQuery query)> window_query;
    std::function<Status(const std::string& label, const std::string& script)> eval;
    // Hands one JSON message ({"event":..,"payload":..}) to the page's bridge, as data.
    std::function<Status(const std::string& label, const std::string& message_json)> emit;
    std::function<Result<std::string>(const TrayConfig& config)> create_tray;  // the tray's id
    std::function<int()> run_loop;   // calls hooks.loop_ready first; returns the code of quit
    std::function<void(int code)> quit;
    std::function<void(std::function<void()> fn)> post;  // any thread
    // Runs `fn` on the main thread once `delay` has passed on the loop's clock (main thread only).
    std::function<void(std::chrono::milliseconds delay, std::function<void()> fn)> post_after;
    // Shows the dialog over the window `label`; `answered` is called later, on the main thread,
    // exactly once (a dialog that could not be shown fails instead and never answers).
    std::function<Status(const std::string& label, const ConfirmDialog& dialog, std::function<void(bool)> answered)>
        ask;
    // `may_hand_over` false: only claim the first place; when another process holds it, fail
    // instead of handing the command line over (this process then runs unguarded). The guard
    // lives in `fallback_dir` where the system names no runtime folder of the user's.
    std::function<Result<InstanceRole>(const std::string& identifier, const SecondInstance& self,
                                       const std::optional<std::filesystem::path>& fallback_dir,
                                       std::function<void(SecondInstance)> on_second_start, bool may_hand_over)>
        single_instance;
};

}  // namespace quillmar::webview
