#include "webview/gtk/gtk_backend.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <memory>

#include "webview/gtk/c_boundary.hpp"
#include "webview/gtk/gtk_backend_state.hpp"

namespace quillmar::webview {

namespace gtk {

State* g_current = nullptr;

State::~State() {
    if (g_current == this) g_current = nullptr;
    // Without them the signals end the process again, as they do before the application runs.
    for (guint id : end_signal_sources) g_source_remove(id);
    destroy_windows(*this);
    remove_trays(*this);
}

}  // namespace gtk

namespace {

using gtk::State;

// A logout, a shutdown, the terminal's interrupt or hang-up: on the loop, never in a handler
// that runs at any point of the program.
gboolean on_end_signal(gpointer data) {
    c_boundary([&] { static_cast<State*>(data)->hooks.end_requested(); });
    return G_SOURCE_CONTINUE;
}

Status start(State* s, BackendHooks hooks, StartOptions options) {
    if (!gtk_init_check(nullptr, nullptr)) return err("cannot open a display for the window");
    s->hooks = std::move(hooks);
    s->options = std::move(options);
    s->context = gtk::make_context(s->options.website_data);
    gtk::g_current = s;
    gtk::register_schemes(s);
    if (s->options.automation) gtk::allow_automation(s);
    if (s->hooks.end_requested) {
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) s->end_signal_sources.push_back(g_unix_signal_add(sig, on_end_signal, s));
    }
    return {};
}

// Runs a queued function once, on the loop, and frees it however the source ends.
gboolean run_queued(gpointer d) {
    c_boundary([&] { (*static_cast<std::function<void()>*>(d))(); });
    return G_SOURCE_REMOVE;
}
void free_queued(gpointer d) { delete static_cast<std::function<void()>*>(d); }

void post(std::function<void()> fn) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, new std::function<void()>(std::move(fn)), free_queued);
}

void post_after(std::chrono::milliseconds delay, std::function<void()> fn) {
    const auto ms = static_cast<guint>(std::max<std::chrono::milliseconds::rep>(delay.count(), 0));
    g_timeout_add_full(G_PRIORITY_DEFAULT, ms, run_queued, new std::function<void()>(std::move(fn)), free_queued);
}

Result<InstanceRole> take_single_instance(State* s, const std::string& identifier, const SecondInstance& self,
                                          const std::optional<std::filesystem::path>& fallback_dir,
                                          std::function<void(SecondInstance)> on_second, bool may_hand_over) {
    auto dir = QM_TRY(runtime_dir(fallback_dir));
    auto guard = QM_TRY(SingleInstanceGuard::acquire(dir, identifier, self, std::move(on_second), may_hand_over));
    const InstanceRole role = guard->role();
    s->guard = std::move(guard);
    return role;
}

}  // namespace

Backend make_gtk_backend() {
    auto s = std::make_shared<State>();
    Backend b;
    b.start = [s](BackendHooks hooks, StartOptions options) { return start(s.get(), std::move(hooks), std::move(options)); };
    b.create_window = [s](const WindowConfig& c) { return gtk::create_window(s.get(), c); };
    b.window_op = [s](const std::string& label, WindowOp op) { return gtk::window_op(s.get(), label, op); };
    b.window_query = [s](const std::string& label, WindowQuery q) { return gtk::window_query(s.get(), label, q); };
    b.eval = [s](const std::string& label, const std::string& script) { return gtk::eval_in_window(s.get(), label, script); };
    b.emit = [s](const std::string& label, const std::string& message) {
        return gtk::emit_to_window(s.get(), label, message);
    };
    b.create_tray = [s](const TrayConfig& c) { return gtk::create_tray(s.get(), c); };
    b.run_loop = [s]() -> int {
        s->hooks.loop_ready();
        if (!s->quit_requested) gtk_main();
        return s->exit_code;
    };
    b.quit = [s](int code) {
        if (s->quit_requested) return;
        s->quit_requested = true;
        s->exit_code = code;
        if (gtk_main_level() > 0) gtk_main_quit();
    };
    b.post = post;
    b.post_after = post_after;
    b.ask = [s](const std::string& label, const ConfirmDialog& dialog, std::function<void(bool)> answered) {
        return gtk::ask_in_window(s.get(), label, dialog, std::move(answered));
    };
    b.single_instance = [s](const std::string& identifier, const SecondInstance& self,
                            const std::optional<std::filesystem::path>& fallback_dir,
                            std::function<void(SecondInstance)> on_second, bool may_hand_over) {
        return take_single_instance(s.get(), identifier, self, fallback_dir, std::move(on_second), may_hand_over);
    };
    return b;
}

}  // namespace quillmar::webview
