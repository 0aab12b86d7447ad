#pragma once
// A backend without a display, for tests: records every window operation and lets a test play
// the user's and the page's part.
//
//   auto fake = std::make_shared<FakeBackend>();
//   auto app = QM_TRY(builder.build(config, fake->backend()));
//   app->run();                               // creates the windows, runs setup, returns
//   fake->user_closes("main");                // the title bar's close button
//   EXPECT_EQ(fake->ops, (std::vector<std::string>{"create main", "hide main"}));
//   auto reply = fake->call("main", std::string(kAppOrigin), "ping", Json::object());
//
// Everything runs on the test's thread: run_on_main_thread() and responders queue their work,
// which drain() runs (the simulations drain by themselves).
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "webview/backend.hpp"

namespace quillmar::webview {

class FakeBackend : public std::enable_shared_from_this<FakeBackend> {
public:
    struct FakeWindow {
        WindowConfig config;  // as created (url resolved)
        bool visible = true;
        bool minimized = false;
        bool maximized = false;
        bool focused = false;
        bool context_menu = true;
        std::vector<std::string> scripts;   // eval()
        std::vector<std::string> messages;  // emitted JSON messages
    };
    struct Reply {
        int status = 0;      // 0: not answered (yet)
        Headers headers;
        std::string body;
        Json json() const;  // the body parsed (null when it does not parse)
    };

    // Bound to this fake (which must outlive the app).
    Backend backend();

    // Recorded, in order: "create <label>", "show <label>", "hide <label>", "minimize <label>",
    // "unminimize <label>", "focus <label>", "close <label>", "context-menu-off <label>",
    // "toggle-maximize <label>", "start-dragging <label>",
    // "context-menu-on <label>", "eval <label> <script>", "emit <label> <json>",
    // "tray <id>", "quit <code>", "destroy <label>", "ask <label> <dialog title>".
    std::vector<std::string> ops;
    std::map<std::string, FakeWindow> windows;
    std::vector<TrayConfig> trays;  // created trays, id "tray-<n>" from 1
    std::optional<int> exit_code;   // the code given to quit
    std::optional<StartOptions> started;

    // Knobs, set before building.
    std::optional<std::string> start_error;        // start() fails with this
    std::optional<std::string> tray_error;         // create_tray() fails with this
    InstanceRole instance_role = InstanceRole::primary;
    std::optional<std::string> instance_error;     // the guard fails with this
    std::optional<std::filesystem::path> instance_fallback_dir;  // as the guard was given it
    std::optional<SecondInstance> handed_over;     // what this process handed over
    std::string instance_identifier;
    // Dialogs: each one asked is recorded ("ask <label> <title>" in ops) and kept here. With an
    // answer set, the user gives it as soon as the main-thread queue runs; else the dialog waits
    // for answer_dialog().
    std::optional<bool> dialog_answer;
    std::vector<ConfirmDialog> dialogs;

    // The user's part.
    // Answers the oldest dialog still open; false when none is.
    bool answer_dialog(bool yes);

    void user_closes(const std::string& label);  // close request; destroyed unless prevented
    void tray_click(const TrayIconEvent& e, const std::string& tray_id = "tray-1");
    void tray_menu_click(const std::string& item_id, const std::string& tray_id = "tray-1");
    // The tray's host went away (false) or took the icon up again (true).
    void tray_host(bool shown, const std::string& tray_id = "tray-1");
    void window_menu_click(const std::string& item_id);
    // Another process starting while this one runs (delivered from a foreign thread).
    void second_start(const SecondInstance& s);
    // The system asks the program to end (a logout, SIGTERM on the real backend); false when the
    // application takes no such requests (the process would simply end).
    bool system_asks_to_end();

    // Time on the main loop: it passes only here. Runs the run_after() work that falls due, in
    // order, draining the queue after each.
    void pass_time(std::chrono::milliseconds d);

    // The page's part: a call of the bridge; drains, so synchronous replies are in. The
    // command goes into the URL path as given (percent-encode "%", "?" and "#" as the bridge
    // would); `origin` "" sends no Origin header.
    Reply call(const std::string& label, const std::string& origin, const std::string& command,
               const Json& args);
    Reply call_raw(const std::string& label, const std::string& origin, const std::string& command,
                   const std::string& body, const std::string& content_type, const std::string& method = "POST");
    // The same, for a reply that may come later: the record fills in when it does.
    std::shared_ptr<Reply> start_call(const std::string& label, const std::string& origin, const std::string& command,
                                      const std::string& body, const std::string& content_type,
                                      const std::string& method = "POST");
    // A call whose body is still being read, as a large one is: it has arrived, and its body comes
    // when the test hands it over with arrived() (or a failed or too large read instead). Drains.
    struct ReadingCall {
        std::shared_ptr<Reply> reply;
        std::function<void(BodyRead)> arrived;
    };
    ReadingCall start_reading_call(const std::string& label, const std::string& origin, const std::string& command,
                                   const std::string& content_type = "application/json",
                                   const std::string& method = "POST");
    SchemeResponse get_app(const std::string& path);
    SchemeResponse get_asset(const std::string& path);

    // Runs what was queued for the main thread, until the queue is empty.
    void drain();

private:
    void post(std::function<void()> fn);
    std::optional<BackendHooks> hooks_;
    std::function<void(SecondInstance)> on_second_start_;
    std::mutex mu_;
    std::deque<std::function<void()>> queue_;
    std::chrono::milliseconds clock_{0};
    std::multimap<std::chrono::milliseconds, std::function<void()>> timers_;  // by when they fall due
    std::deque<std::function<void(bool)>> open_dialogs_;
};

}  // namespace quillmar::webview
