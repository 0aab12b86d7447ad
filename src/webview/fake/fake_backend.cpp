/*
 * Simulates a window backend by keeping windows, trays, dialogs and timers as plain data and
 * running posted work from a queue. The callbacks from backend() record what the application asks
 * for, largely as text in ops, while the simulation methods call the application's hooks as a
 * user, page or system would. Those hooks arrive through start, so it has to succeed before a
 * simulation can reach the application. Many simulations end by draining the queue, which makes
 * the consequences visible on return. The mutex covers the queue alone.
 */
#include "webview/fake/fake_backend.hpp"

#include <algorithm>
#include <thread>

namespace quillmar::webview {

Json FakeBackend::Reply::json() const {
    auto v = support::parse_json_bounded(body);
    return v ? std::move(v).value() : Json();
}

// shared_from_this needs the fake to be owned by a shared_ptr already. The callbacks capture the
// bare pointer, so holding the Backend does not keep the fake alive.
Backend FakeBackend::backend() {
    std::shared_ptr<FakeBackend> self = shared_from_this();
    FakeBackend* f = self.get();
    Backend b;
    b.start = [f](BackendHooks hooks, StartOptions options) -> Status {
        // Failing before the hooks are stored leaves hooks_ empty, so later simulated events reach
        // nobody.
        if (f->start_error) return err(*f->start_error);
        f->hooks_ = std::move(hooks);
        f->started = options;
        return {};
    };
    b.create_window = [f](const WindowConfig& c) -> Status {
        f->ops.push_back("create " + c.label);
        FakeWindow w;
        w.config = c;
        w.visible = c.visible;
        w.focused = c.focused;
        // A second window with the same label replaces the first, along with its recorded scripts
        // and messages; ops keeps both creations.
        f->windows[c.label] = std::move(w);
        return {};
    };
    b.window_op = [f](const std::string& label, WindowOp op) -> Status {
        auto it = f->windows.find(label);
        if (it == f->windows.end()) return err("no such fake window " + label);
        FakeWindow& w = it->second;
        switch (op) {
            case WindowOp::show: f->ops.push_back("show " + label); w.visible = true; break;
            case WindowOp::hide: f->ops.push_back("hide " + label); w.visible = false; break;
            case WindowOp::minimize: f->ops.push_back("minimize " + label); w.minimized = true; break;
            case WindowOp::unminimize: f->ops.push_back("unminimize " + label); w.minimized = false; break;
            case WindowOp::focus:
                f->ops.push_back("focus " + label);
                // Clearing each window first leaves exactly one focused after this operation.
                // Creating a window does not clear the others.
                for (auto& [l, other] : f->windows) other.focused = false;
                w.focused = true;
                break;
            case WindowOp::disable_context_menu:
                f->ops.push_back("context-menu-off " + label);
                w.context_menu = false;
                break;
            case WindowOp::enable_context_menu:
                f->ops.push_back("context-menu-on " + label);
                w.context_menu = true;
                break;
            case WindowOp::toggle_maximize:
                f->ops.push_back("toggle-maximize " + label);
                w.maximized = !w.maximized;
                break;
            case WindowOp::start_dragging: f->ops.push_back("start-dragging " + label); break;
            case WindowOp::close:
                f->ops.push_back("close " + label);
                // This may erase the map entry, so neither w nor the iterator may be used after
                // it.
                f->user_closes(label);
                break;
        }
        return {};
    };
    b.window_query = [f](const std::string& label, WindowQuery q) -> Result<bool> {
        auto it = f->windows.find(label);
        if (it == f->windows.end()) return err("no such fake window " + label);
        switch (q) {
            case WindowQuery::visible: return it->second.visible;
            case WindowQuery::minimized: return it->second.minimized;
            case WindowQuery::maximized: return it->second.maximized;
        }
        return err("unknown query");
    };
    // A script or message for a window: recorded as "<verb> <label> <text>" and kept in `list`.
    auto deliver = [f](std::string verb, std::vector<std::string> FakeWindow::*list) {
        // The member pointer selects which vector receives the text, so one body serves both eval
        // and emit. Verb and list are captured by value because they are parameters of the outer
        // call, which has ended by the time this runs.
        return [f, verb, list](const std::string& label, const std::string& text) -> Status {
            auto it = f->windows.find(label);
            if (it == f->windows.end()) return err("no such fake window " + label);
            f->ops.push_back(verb + " " + label + " " + text);
            (it->second.*list).push_back(text);
            return {};
        };
    };
    b.eval = deliver("eval", &FakeWindow::scripts);
    b.emit = deliver("emit", &FakeWindow::messages);
    b.create_tray = [f](const TrayConfig& c) -> Result<std::string> {
        if (f->tray_error) return err(*f->tray_error);
        f->trays.push_back(c);
        // The size is taken after the push, so the first tray is "tray-1", the default id of the
        // tray simulations. A failed creation takes no number.
        std::string id = "tray-" + std::to_string(f->trays.size());
        f->ops.push_back("tray " + id);
        return id;
    };
    // Does not block as a real loop would: it reports readiness, runs what is queued and returns,
    // with 0 if nothing has called quit.
    b.run_loop = [f]() -> int {
        if (f->hooks_) f->hooks_->loop_ready();
        f->drain();
        return f->exit_code.value_or(0);
    };
    b.quit = [f](int code) {
        f->ops.push_back("quit " + std::to_string(code));
        // The first code wins: quit(3) followed by quit(0) leaves 3, though ops shows both.
        if (!f->exit_code) f->exit_code = code;
    };
    b.ask = [f](const std::string& label, const ConfirmDialog& dialog, std::function<void(bool)> answered) -> Status {
        if (!f->windows.count(label)) return err("no such fake window " + label);
        f->ops.push_back("ask " + label + " " + dialog.title);
        f->dialogs.push_back(dialog);
        // Only the callbacks of unanswered dialogs wait here, oldest first, whereas dialogs keeps
        // each one asked. A preset answer is copied when the dialog is asked, so changing it later
        // does not affect answers already posted.
        f->open_dialogs_.push_back(std::move(answered));
        // The real dialog answers from a later turn of the loop, never inside ask().
        if (f->dialog_answer) f->post([f, yes = *f->dialog_answer] { f->answer_dialog(yes); });
        return {};
    };
    // The queue outlives nothing but the fake; posting after it is gone is a test bug.
    b.post = [f](std::function<void()> fn) { f->post(std::move(fn)); };
    b.post_after = [f](std::chrono::milliseconds delay, std::function<void()> fn) {
        // The due time counts from the fake clock, and a negative delay counts as zero. Entries
        // with equal due times keep their insertion order in a multimap, so they run in the order
        // they were posted.
        f->timers_.emplace(f->clock_ + std::max(delay, std::chrono::milliseconds(0)), std::move(fn));
    };
    b.single_instance = [f](const std::string& identifier, const SecondInstance& self,
                            const std::optional<std::filesystem::path>& fallback_dir,
                            std::function<void(SecondInstance)> on_second, bool may_hand_over) -> Result<InstanceRole> {
        // Recorded before any outcome is chosen, so a test can inspect both values even when the
        // guard fails.
        f->instance_identifier = identifier;
        f->instance_fallback_dir = fallback_dir;
        if (f->instance_error) return err(*f->instance_error);
        if (f->instance_role == InstanceRole::handed_over) {
            if (!may_hand_over) return err("another instance is running");
            f->handed_over = self;
            return InstanceRole::handed_over;
        }
        // Kept only in the primary role; without it second_start does nothing.
        f->on_second_start_ = std::move(on_second);
        return InstanceRole::primary;
    };
    return b;
}

void FakeBackend::post(std::function<void()> fn) {
    // Locked because second_start runs its callback on another thread, which may post from there.
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(fn));
}

void FakeBackend::drain() {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(mu_);
            if (queue_.empty()) return;
            // The work is moved out and run after the lock is released, since it may post again
            // and the mutex is not recursive. Work it adds runs in this same drain, so a task that
            // keeps reposting itself would never let it return.
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        fn();
    }
}

bool FakeBackend::answer_dialog(bool yes) {
    if (open_dialogs_.empty()) return false;
    std::function<void(bool)> answered = std::move(open_dialogs_.front());
    // Removed before the callback runs, so a callback that opens or answers another dialog finds
    // the queue already up to date. No drain follows; work the callback posts waits for the next
    // one.
    open_dialogs_.pop_front();
    answered(yes);
    return true;
}

void FakeBackend::user_closes(const std::string& label) {
    if (!hooks_ || !windows.count(label)) return;
    // True means the application prevented the close: the window stays, and work queued by the
    // hook waits for a later drain.
    if (hooks_->close_requested(label)) return;
    // The window is gone and its "destroy" entry recorded before the destroyed hook runs, so
    // whatever that hook records comes after it.
    windows.erase(label);
    ops.push_back("destroy " + label);
    hooks_->destroyed(label);
    drain();
}

// The id is passed on without a lookup in trays, so a test may name a tray that was never created.
void FakeBackend::tray_click(const TrayIconEvent& e, const std::string& tray_id) {
    if (hooks_) hooks_->tray_event(tray_id, e);
    drain();
}

void FakeBackend::tray_menu_click(const std::string& item_id, const std::string& tray_id) {
    if (hooks_) hooks_->tray_menu_event(tray_id, item_id);
    drain();
}

void FakeBackend::tray_host(bool shown, const std::string& tray_id) {
    // This hook may be left unset, and calling an empty std::function throws, hence the second
    // check.
    if (hooks_ && hooks_->tray_shown) hooks_->tray_shown(tray_id, shown);
    drain();
}

void FakeBackend::window_menu_click(const std::string& item_id) {
    if (hooks_) hooks_->menu_event(item_id);
    drain();
}

void FakeBackend::second_start(const SecondInstance& s) {
    if (!on_second_start_) return;
    // The real guard reports from its listener thread.
    std::thread t([this, s] { on_second_start_(s); });
    // Joining before the drain ensures that everything the callback posted is in the queue. The
    // callback must not wait for main-thread work, which cannot run until the join returns.
    t.join();
    drain();
}

bool FakeBackend::system_asks_to_end() {
    if (!hooks_ || !hooks_->end_requested) return false;
    hooks_->end_requested();
    drain();
    return true;
}

void FakeBackend::pass_time(std::chrono::milliseconds d) {
    const auto until = clock_ + d;
    // With the clock at 0 and timers due at 100 and 250, passing 200 runs the first at 100 and
    // stops at 200, leaving the second. The earliest timer is looked up afresh each round, so one
    // added at 100 with a delay of 50 still runs in this call.
    while (!timers_.empty() && timers_.begin()->first <= until) {
        auto due = timers_.begin();
        // The clock moves to the due time before the work runs, so delays set by that work count
        // from then and not from the end of the period.
        clock_ = due->first;
        std::function<void()> fn = std::move(due->second);
        // Erasing destroys the stored function, so it is moved out first. Erasing before the call
        // also keeps a nested pass_time from running the same timer again.
        timers_.erase(due);
        fn();
        drain();
    }
    clock_ = until;
}

FakeBackend::Reply FakeBackend::call(const std::string& label, const std::string& origin,
                                     const std::string& command, const Json& args) {
    return call_raw(label, origin, command, support::dump_json(args), "application/json");
}

FakeBackend::Reply FakeBackend::call_raw(const std::string& label, const std::string& origin,
                                         const std::string& command, const std::string& body,
                                         const std::string& content_type, const std::string& method) {
    // Returns a copy of the record, so an answer arriving later does not show up in it; status 0
    // means none came in time. Use start_call for late replies.
    return *start_call(label, origin, command, body, content_type, method);
}

std::shared_ptr<FakeBackend::Reply> FakeBackend::start_call(const std::string& label, const std::string& origin,
                                                            const std::string& command, const std::string& body,
                                                            const std::string& content_type,
                                                            const std::string& method) {
    ReadingCall call = start_reading_call(label, origin, command, content_type, method);
    // The whole body is delivered at once, after the request hook has returned and the queue has
    // drained.
    call.arrived(BodyRead{.bytes = body});
    return call.reply;
}

FakeBackend::ReadingCall FakeBackend::start_reading_call(const std::string& label, const std::string& origin,
                                                         const std::string& command, const std::string& content_type,
                                                         const std::string& method) {
    ReadingCall call{std::make_shared<Reply>(), {}};
    if (!hooks_) {
        // Before start there is nobody to ask: the reply keeps status 0, and arrived is a harmless
        // no-op instead of an empty function that would throw.
        call.arrived = [](BodyRead) {};
        return call;
    }
    SchemeRequest r;
    r.method = method;
    r.url = std::string(kIpcOrigin) + "/" + command;
    r.path = "/" + command;
    if (!origin.empty()) r.headers.emplace_back("Origin", origin);
    r.headers.emplace_back("Content-Type", content_type);
    r.window_label = label;
    // The responder shares ownership of the record, so it can still be filled in after the caller
    // has dropped its own pointer.
    BodyReceiver take = hooks_->ipc_request(std::move(r), [reply = call.reply](SchemeResponse resp) {
        reply->status = resp.status;
        reply->headers = std::move(resp.headers);
        reply->body = std::move(resp.body);
    });
    drain();
    call.arrived = [this, take = std::move(take)](BodyRead body) {
        // The hook may return an empty receiver, in which case the body is dropped. The drain
        // still runs, for work queued since the last one.
        if (take) take(std::move(body));
        drain();
    };
    return call;
}

namespace {

using SchemeHandler = std::function<SchemeResponse(const SchemeRequest&)> BackendHooks::*;

// A GET of `origin` + `path` answered by one scheme handler of the hooks (none yet: status 0).
SchemeResponse get_from(const std::optional<BackendHooks>& hooks, SchemeHandler handler, std::string_view origin,
                        const std::string& path) {
    SchemeRequest r;
    r.method = "GET";
    r.url = std::string(origin) + path;
    std::tie(r.path, r.query) = split_url_path(r.url);
    // The handler's response is returned directly rather than through the queue, and no drain
    // follows.
    return hooks ? ((*hooks).*handler)(r) : SchemeResponse{0, {}, ""};
}

}  // namespace

SchemeResponse FakeBackend::get_app(const std::string& path) {
    return get_from(hooks_, &BackendHooks::app_request, kAppOrigin, path);
}

SchemeResponse FakeBackend::get_asset(const std::string& path) {
    return get_from(hooks_, &BackendHooks::asset_request, kAssetOrigin, path);
}

}  // namespace quillmar::webview
