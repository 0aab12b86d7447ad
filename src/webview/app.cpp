#include "webview/app.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "platform/serial_worker.hpp"
#include "support/panic.hpp"
#include "support/text.hpp"
#include "support/url.hpp"
#include "webview/app_events.hpp"
#include "webview/backend.hpp"
#include "webview/gtk/gtk_backend.hpp"
#include "webview/ipc_internal.hpp"
#include "webview/window_commands.hpp"

namespace quillmar::webview {

namespace {

// IPC bodies from this size on are parsed off the main thread. Below it even a hostile shape
// (an object of distinct keys) parses in a few milliseconds on a loaded machine; at 256 KiB it
// took up to 60 ms.
constexpr std::size_t kParseOffThreadFrom = 64u << 10;

// What the parsed tree of a body may take in memory: this many bytes per byte of the body, and
// this many more (a short body of many values costs more per byte than any long one may).
constexpr std::size_t kTreeBytesPerBodyByte = 4;
constexpr std::size_t kTreeBytesOverBody = 1u << 20;

// The JSON of a call's body, {} for an empty one. Beyond its nesting, the tree is bounded by the body's size: a body
// of many small values (a long array of empty objects, say) would otherwise take some 25 times
// its size in memory.
Result<Json> parse_ipc_body(std::string_view bytes) {
    // A body of nothing but white space (Unicode's) is a call without arguments.
    if (support::trim_white_space(bytes).empty()) return Json::object();
    return support::parse_json_bounded(bytes, {.max_tree_bytes = kTreeBytesPerBodyByte * bytes.size() + kTreeBytesOverBody});
}

// The thread that parses large bodies, one at a time. Made once and never destroyed: a parse
// still running at exit finds it there (its result is then dropped).
platform::SerialWorker& body_parser() {
    static platform::SerialWorker* worker = new platform::SerialWorker("qm-ipc-parse");
    return *worker;
}

// Runs a handler of the program's; nothing it throws may reach the backend's callback.
// Returns false when the handler threw.
template <class F>
bool guarded(F&& f) {
    try {
        f();
        return true;
    } catch (...) {
        support::report_escaped_exception(std::current_exception());
        return false;
    }
}

std::string resolve_window_url(const std::string& url) {
    if (url.find("://") != std::string::npos) return url;
    std::string_view path = url;
    while (path.starts_with("/")) path.remove_prefix(1);
    return std::string(kAppOrigin) + "/" + std::string(path);
}

// Empty when it cannot be read (it was removed, or is out of reach).
std::string current_dir() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::current_path(ec);
    return ec ? std::string() : dir.string();
}

}  // namespace

struct App::Core {
    App* app = nullptr;
    Backend backend;
    AppConfig config;
    std::vector<std::string> argv;
    SecondInstanceHandler second_instance;
    WindowEventHandler window_event;
    MenuEventHandler menu_event;
    EndRequestHandler end_request;
    std::vector<Plugin> plugins;
    SetupHandler setup;
    InvokeHandler invoke;
    std::vector<std::string> open;  // labels of open windows, in creation order
    struct Tray {
        std::function<void(App&, const MenuEvent&)> on_menu_event;
        std::function<void(TrayIcon&, const TrayIconEvent&)> on_tray_event;
        std::function<void(App&, bool)> on_shown_changed;
        bool shown = true;
    };
    std::map<std::string, Tray> trays;
    std::vector<std::function<void(bool)>> tray_shown_listeners;
    bool any_tray_shown = false;  // what the listeners were last told

    bool tray_shown_now() const {
        return std::any_of(trays.begin(), trays.end(), [](const auto& t) { return t.second.shown; });
    }
    void tell_tray_shown() {
        const bool now = tray_shown_now();
        if (now == any_tray_shown) return;
        any_tray_shown = now;
        for (const auto& fn : tray_shown_listeners) guarded([&] { fn(now); });
    }
    // False once the core is gone, for work handed back to the main loop later.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~Core() { *alive = false; }

    bool is_open(std::string_view label) const {
        for (const auto& l : open) {
            if (l == label) return true;
        }
        return false;
    }

    Status window_op(const std::string& label, WindowOp op) {
        if (!is_open(label)) return window_not_found(label);
        return backend.window_op(label, op);
    }

    Result<bool> window_query(const std::string& label, WindowQuery query) const {
        if (!is_open(label)) return window_not_found(label);
        return backend.window_query(label, query);
    }

    Result<Window> create_window(WindowConfig cfg) {
        if (cfg.label.empty()) return err("a window needs a label");
        if (is_open(cfg.label)) return err("a window labelled " + cfg.label + " already exists");
        cfg.url = resolve_window_url(cfg.url);
        QM_TRY(backend.create_window(cfg));
        open.push_back(cfg.label);
        return Window(*app, cfg.label);
    }

    void loop_ready() {
        for (const auto& w : config.windows) {
            auto r = create_window(w);
            if (!r) std::fprintf(stderr, "[quillmar] window %s: %s\n", w.label.c_str(), r.error().c_str());
        }
        if (setup) guarded([&] { setup(*app); });
    }

    bool close_requested(const std::string& label) {
        WindowEvent e;
        e.kind = WindowEvent::Kind::close_requested;
        if (window_event) {
            Window w(*app, label);
            guarded([&] { window_event(w, e); });
        }
        return e.close_prevented();
    }

    void destroyed(const std::string& label) {
        std::erase(open, label);
        WindowEvent e;
        e.kind = WindowEvent::Kind::destroyed;
        if (window_event) {
            Window w(*app, label);
            guarded([&] { window_event(w, e); });
        }
    }

    void app_menu_event(const std::string& id) {
        if (menu_event) guarded([&] { menu_event(*app, MenuEvent{id}); });
    }

    void tray_menu_event(const std::string& tray_id, const std::string& id) {
        auto it = trays.find(tray_id);
        if (it != trays.end() && it->second.on_menu_event) {
            guarded([&] { it->second.on_menu_event(*app, MenuEvent{id}); });
        }
        app_menu_event(id);
    }

    void tray_event(const std::string& tray_id, const TrayIconEvent& e) {
        auto it = trays.find(tray_id);
        if (it == trays.end() || !it->second.on_tray_event) return;
        TrayIcon icon(*app, tray_id);
        guarded([&] { it->second.on_tray_event(icon, e); });
    }

    void tray_shown(const std::string& tray_id, bool shown) {
        auto it = trays.find(tray_id);
        if (it == trays.end() || it->second.shown == shown) return;
        it->second.shown = shown;
        if (it->second.on_shown_changed) guarded([&] { it->second.on_shown_changed(*app, shown); });
        tell_tray_shown();
    }

    SchemeResponse serve(const SchemeHandler& handler, const SchemeRequest& req, int missing_status) {
        SchemeResponse r{missing_status, {}, ""};
        if (!handler) return r;
        try {
            r = handler(req);
        } catch (...) {
            support::report_escaped_exception(std::current_exception());
            r = SchemeResponse{500, {{"Content-Type", "text/plain"}}, "internal error"};
        }
        return r;
    }

    // An allowed call on its way to its command, in the order the calls arrived.
    struct Arrival {
        Invoke call;
        std::string origin;
        std::function<void(SchemeResponse)> finish;
        bool raw = false;                     // the body is handed over as bytes
        std::optional<Result<Json>> parsed;   // a JSON body, once parsed
        std::optional<std::string> refusal;   // why the call does not run (its body did not come whole)
        bool ready = false;
    };
    std::deque<std::shared_ptr<Arrival>> arrivals;

    // A call as it arrives, before its body is read: refusals are answered at once (they run
    // nothing), an allowed call takes its place in `arrivals` now, so no call sent after it runs
    // before it, however long its body takes to come.
    BodyReceiver ipc_request(SchemeRequest req, std::function<void(SchemeResponse)> finish) {
        const std::string origin = find_header(req.headers, "Origin").value_or("");
        if (req.method == "OPTIONS") {
            // CORS preflight of our own pages' POST; it carries no call, so nothing is checked.
            SchemeResponse r{204, {}, ""};
            if (is_app_origin(origin)) {
                r.headers = {{"Access-Control-Allow-Origin", origin},
                             {"Access-Control-Allow-Methods", "POST"},
                             {"Access-Control-Allow-Headers", "Content-Type"}};
            }
            finish(std::move(r));
            return {};
        }
        if (req.method != "POST") {
            finish(ipc_error_reply("IPC calls must use POST", origin));
            return {};
        }
        const auto [path, query] = split_url_path(req.url.empty() ? req.path : req.url);
        std::string command = support::percent_decode(std::string_view(path).substr(path.empty() ? 0 : 1));

        bool allowed = false;
        if (config.permission_check) {
            guarded([&] {
                allowed = config.permission_check(CallOrigin{command, req.window_label, origin});
            });
        }
        if (!allowed) {
            finish(ipc_error_reply(not_allowed_text(command), origin));
            return {};
        }

        auto arrival = std::make_shared<Arrival>();
        arrival->call.command = command;
        arrival->call.window_label = req.window_label;
        arrival->call.app = app;
        arrival->origin = origin;
        arrival->finish = std::move(finish);
        arrival->raw = support::ascii_lower(find_header(req.headers, "Content-Type").value_or(""))
                           .starts_with("application/octet-stream");
        arrivals.push_back(arrival);
        return [this, alive = alive, arrival](BodyRead body) {
            if (*alive) take_body(arrival, std::move(body));
        };
    }

    // The body of a call in `arrivals` is read: it is taken as it is, or parsed.
    void take_body(const std::shared_ptr<Arrival>& arrival, BodyRead body) {
        Arrival& a = *arrival;
        const std::string& command = a.call.command;
        if (body.too_large) {
            a.refusal = "IPC body for command " + command + " is larger than " + std::to_string(kMaxRequestBody >> 20) +
                        " MiB";
        } else if (body.failure) {
            a.refusal = "IPC body for command " + command + " could not be read: " + *body.failure;
        } else if (a.raw) {
            a.call.body = RawBody{std::move(body.bytes)};
        } else if (body.bytes.size() >= kParseOffThreadFrom && backend.post) {
            // Even a look at every byte (is it all white space?) is left to the parse thread.
            return parse_off_thread(arrival, std::move(body.bytes));
        } else {
            a.parsed = parse_ipc_body(body.bytes);
        }
        a.ready = true;
        run_arrivals();
    }

    // A large body is parsed on the parse thread so the window keeps painting; the calls that
    // arrive meanwhile wait for it in `arrivals`. One body is parsed at a time: each may take a
    // few times its size while it is parsed.
    void parse_off_thread(const std::shared_ptr<Arrival>& arrival, std::string bytes) {
        auto post = backend.post;
        const Status posted =
            body_parser().post([this, alive = alive, post, arrival, bytes = std::move(bytes)]() mutable {
                Result<Json> parsed = parse_ipc_body(bytes);
                bytes = std::string();
                post([this, alive = std::move(alive), arrival, parsed = std::move(parsed)]() mutable {
                    if (!*alive) return;  // the application is gone; nothing is left to answer
                    arrival->parsed = std::move(parsed);
                    arrival->ready = true;
                    run_arrivals();
                });
            });
        if (!posted) {
            arrival->refusal = "IPC body for command " + arrival->call.command +
                               " could not be parsed: no thread could be started for it (" + posted.error() + ")";
            arrival->ready = true;
            run_arrivals();
        }
    }

    // Runs the calls at the front whose bodies are in; one still being read or parsed holds the
    // later ones.
    void run_arrivals() {
        while (!arrivals.empty() && arrivals.front()->ready) {
            std::shared_ptr<Arrival> a = std::move(arrivals.front());
            arrivals.pop_front();
            if (a->refusal) {
                a->finish(ipc_error_reply(*a->refusal, a->origin));
            } else if (a->parsed) {
                with_parsed_body(std::move(a->call), std::move(*a->parsed), a->origin, std::move(a->finish));
            } else {
                dispatch(std::move(a->call), a->origin, std::move(a->finish));
            }
        }
    }

    void with_parsed_body(Invoke call, Result<Json> parsed, const std::string& origin,
                          std::function<void(SchemeResponse)> finish) {
        if (!parsed) {
            finish(ipc_error_reply("Invalid IPC body for command " + call.command + ": " + parsed.error(), origin));
            return;
        }
        call.body = std::move(parsed).value();
        dispatch(std::move(call), origin, std::move(finish));
    }

    // Runs an allowed call whose body is read.
    void dispatch(Invoke call, const std::string& origin, std::function<void(SchemeResponse)> finish) {
        const std::string& command = call.command;
        auto state = std::make_shared<Responder::State>();
        state->command = command;
        state->origin = origin;
        state->finish = std::move(finish);
        state->post = backend.post;
        call.responder = Responder(state);

        const InvokeHandler* handler = &invoke;
        if (command.starts_with("plugin:")) {
            handler = nullptr;
            const auto bar = command.find('|');
            const std::string name = command.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
            for (const auto& p : plugins) {
                if (bar != std::string::npos && p.name == name && p.invoke) handler = &p.invoke;
            }
        }
        bool known = false;
        if (handler && *handler) {
            // A handler that threw knew the command: its call ends without a reply.
            if (!guarded([&] { known = (*handler)(call); })) known = true;
        }
        if (!known && !call.responder.responded()) call.responder.respond(err(not_found_text(command)));
    }

    void on_second_start(const SecondInstance& s) {
        if (second_instance) guarded([&] { second_instance(*app, s); });
    }
};

// ---- Window -------------------------------------------------------------------------------

Error window_not_found(std::string_view label) { return err("window " + std::string(label) + " not found"); }

Status Window::show() { return app_->core_->window_op(label_, WindowOp::show); }
Status Window::hide() { return app_->core_->window_op(label_, WindowOp::hide); }
Status Window::minimize() { return app_->core_->window_op(label_, WindowOp::minimize); }
Status Window::unminimize() { return app_->core_->window_op(label_, WindowOp::unminimize); }
Status Window::set_focus() { return app_->core_->window_op(label_, WindowOp::focus); }
Status Window::close() { return app_->core_->window_op(label_, WindowOp::close); }
Status Window::toggle_maximize() { return app_->core_->window_op(label_, WindowOp::toggle_maximize); }
Status Window::start_dragging() { return app_->core_->window_op(label_, WindowOp::start_dragging); }

Result<bool> Window::is_maximized() const { return app_->core_->window_query(label_, WindowQuery::maximized); }
Result<bool> Window::is_visible() const { return app_->core_->window_query(label_, WindowQuery::visible); }
Result<bool> Window::is_minimized() const { return app_->core_->window_query(label_, WindowQuery::minimized); }

Status Window::eval(const std::string& script) {
    if (!app_->core_->is_open(label_)) return window_not_found(label_);
    return app_->core_->backend.eval(label_, script);
}

Status Window::set_default_context_menu_enabled(bool enabled) {
    return app_->core_->window_op(label_, enabled ? WindowOp::enable_context_menu : WindowOp::disable_context_menu);
}

// ---- App ----------------------------------------------------------------------------------

App::App() : core_(std::make_unique<Core>()) { core_->app = this; }
App::~App() = default;

int App::run() {
    if (handed_over_) return 0;
    return core_->backend.run_loop();
}

void App::exit(int code) { core_->backend.quit(code); }

void App::run_on_main_thread(std::function<void()> fn) {
    core_->backend.post([fn = std::move(fn)] { (void)guarded(fn); });
}

void App::run_after(std::chrono::milliseconds delay, std::function<void()> fn) {
    core_->backend.post_after(delay, [alive = core_->alive, fn = std::move(fn)] {
        if (*alive) (void)guarded(fn);
    });
}

Status App::ask(std::string_view label, const ConfirmDialog& dialog, std::function<void(bool)> answered) {
    if (!core_->is_open(label)) return window_not_found(label);
    if (!core_->backend.ask) return err("this backend shows no dialogs");
    // A listener that throws must not reach the backend's callback.
    return core_->backend.ask(std::string(label), dialog,
                              [answered = std::move(answered)](bool yes) { (void)guarded([&] { answered(yes); }); });
}

std::optional<Window> App::get_window(std::string_view label) {
    if (!core_->is_open(label)) return std::nullopt;
    return Window(*this, std::string(label));
}

Result<Window> App::create_window(WindowConfig config) { return core_->create_window(std::move(config)); }

std::vector<std::string> App::window_labels() const { return core_->open; }

Result<std::string> App::create_tray(TrayConfig config) {
    if (config.icon) QM_TRY(check_image(*config.icon));
    std::string id = QM_TRY(core_->backend.create_tray(config));
    core_->trays[id] = Core::Tray{std::move(config.on_menu_event), std::move(config.on_tray_event),
                                  std::move(config.on_shown_changed)};
    core_->tell_tray_shown();
    return id;
}

bool App::tray_shown() const { return core_->tray_shown_now(); }

void App::on_tray_shown_changed(std::function<void(bool shown)> fn) {
    core_->tray_shown_listeners.push_back(std::move(fn));
}

const std::optional<Image>& App::default_window_icon() const { return core_->config.default_window_icon; }

void App::emit_to(std::string_view label, std::string_view event, const Json& payload) {
    emit_to(label, event, support::to_ordered(payload));
}

void App::emit_to(std::string_view label, std::string_view event, const OrderedJson& payload) {
    if (!core_->is_open(label)) return;
    OrderedJson message;
    message["event"] = std::string(event);
    message["payload"] = payload;
    (void)core_->backend.emit(std::string(label), support::dump_json(message));
}

// ---- AppBuilder ---------------------------------------------------------------------------

struct AppBuilder::Parts {
    std::vector<std::string> order;
    std::vector<std::string> argv;
    SecondInstanceHandler second_instance;
    WindowEventHandler window_event;
    MenuEventHandler menu_event;
    EndRequestHandler end_request;
    std::vector<Plugin> plugins;
    std::map<std::type_index, std::shared_ptr<void>> states;
    std::string error;  // the first registration that cannot be honoured
    SetupHandler setup;
    InvokeHandler invoke;
};

// Notes the part in registration order and keeps its handler.
template <class Handler>
AppBuilder& AppBuilder::keep(std::string part, Handler& slot, Handler handler) {
    p_->order.push_back(std::move(part));
    slot = std::move(handler);
    return *this;
}

AppBuilder::AppBuilder() : p_(std::make_unique<Parts>()) {}
AppBuilder::~AppBuilder() = default;
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder& AppBuilder::operator=(AppBuilder&&) noexcept = default;

AppBuilder& AppBuilder::args(std::vector<std::string> argv) {
    p_->argv = std::move(argv);
    return *this;
}
AppBuilder& AppBuilder::single_instance(SecondInstanceHandler handler) {
    return keep("single-instance", p_->second_instance, std::move(handler));
}
AppBuilder& AppBuilder::on_window_event(WindowEventHandler handler) {
    return keep("window-event", p_->window_event, std::move(handler));
}
AppBuilder& AppBuilder::on_menu_event(MenuEventHandler handler) {
    return keep("menu-event", p_->menu_event, std::move(handler));
}
AppBuilder& AppBuilder::on_end_requested(EndRequestHandler handler) {
    return keep("end-request", p_->end_request, std::move(handler));
}
AppBuilder& AppBuilder::plugin(Plugin plugin) {
    p_->order.push_back("plugin:" + plugin.name);
    p_->plugins.push_back(std::move(plugin));
    return *this;
}
AppBuilder& AppBuilder::manage_erased(std::type_index type, std::string name, std::shared_ptr<void> value) {
    p_->order.push_back("state:" + name);
    if (!p_->states.emplace(type, std::move(value)).second && p_->error.empty()) {
        p_->error = "state of type " + name + " is already managed";
    }
    return *this;
}
AppBuilder& AppBuilder::setup(SetupHandler handler) { return keep("setup", p_->setup, std::move(handler)); }
AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
    return keep("invoke-handler", p_->invoke, std::move(handler));
}
const std::vector<std::string>& AppBuilder::parts() const { return p_->order; }

Result<std::unique_ptr<App>> AppBuilder::build(AppConfig config, Backend backend) {
    if (!p_->error.empty()) return err(p_->error);
    std::set<std::string> labels;
    for (const auto& w : config.windows) {
        if (w.label.empty()) return err("a window definition needs a label");
        if (!labels.insert(w.label).second) return err("window label " + w.label + " is defined twice");
    }

    std::unique_ptr<App> app(new App());
    for (const auto& a : p_->argv) {
        if (a == "--automation") app->automation_ = true;
    }
    App::Core& core = *app->core_;
    core.backend = std::move(backend);
    core.config = std::move(config);
    core.argv = p_->argv;
    core.second_instance = std::move(p_->second_instance);
    core.window_event = std::move(p_->window_event);
    core.menu_event = std::move(p_->menu_event);
    core.end_request = std::move(p_->end_request);
    core.plugins = std::move(p_->plugins);
    core.setup = std::move(p_->setup);
    core.invoke = std::move(p_->invoke);
    app->states_ = std::move(p_->states);

    const bool guard = std::find(p_->order.begin(), p_->order.end(), "single-instance") != p_->order.end();
    // Under automation the driver must keep the process it started: it only claims the first
    // place (so later starts still reach it) and never hands over and ends.
    if (guard && core.backend.single_instance) {
        App::Core* c = &core;
        auto post = core.backend.post;
        auto role = core.backend.single_instance(
            core.config.identifier, SecondInstance{core.argv, current_dir()}, core.config.instance_fallback_dir,
            [c, post](SecondInstance s) { post([c, s = std::move(s)] { c->on_second_start(s); }); }, !app->automation_);
        if (!role && !app->automation_) {
            // Two instances would write the same logs and databases: without a guard that says this
            // process is the first, it does not run.
            return err("single instance: " + role.error() + "; this start ends rather than run beside another");
        }
        if (!role) {
            std::fprintf(stderr, "[quillmar] single-instance guard unavailable: %s\n", role.error().c_str());
        } else if (*role == InstanceRole::handed_over) {
            app->handed_over_ = true;
            return app;
        }
    }

    BackendHooks hooks;
    App::Core* c = &core;
    hooks.loop_ready = [c] { c->loop_ready(); };
    hooks.close_requested = [c](const std::string& l) { return c->close_requested(l); };
    hooks.destroyed = [c](const std::string& l) { c->destroyed(l); };
    hooks.menu_event = [c](const std::string& id) { c->app_menu_event(id); };
    hooks.tray_menu_event = [c](const std::string& t, const std::string& id) { c->tray_menu_event(t, id); };
    hooks.tray_event = [c](const std::string& t, const TrayIconEvent& e) { c->tray_event(t, e); };
    hooks.tray_shown = [c](const std::string& t, bool shown) { c->tray_shown(t, shown); };
    if (core.end_request) {
        hooks.end_requested = [c] { guarded([&] { c->end_request(*c->app); }); };
    }
    hooks.app_request = [c](const SchemeRequest& r) { return c->serve(c->config.app_scheme, r, 404); };
    hooks.asset_request = [c](const SchemeRequest& r) { return c->serve(c->config.asset_scheme, r, 403); };
    hooks.ipc_request = [c](SchemeRequest r, std::function<void(SchemeResponse)> finish) {
        return c->ipc_request(std::move(r), std::move(finish));
    };
    QM_TRY(core.backend.start(std::move(hooks), StartOptions{app->automation_, core.config.default_window_icon, core.config.website_data}));

    // The page's own window controls and the app-level events are always there, as the
    // framework's core is (an application may register its own plugin of either name).
    for (auto make : {window_commands_plugin, app_events_plugin}) {
        Plugin own = make();
        const bool replaced = std::any_of(core.plugins.begin(), core.plugins.end(),
                                          [&](const Plugin& p) { return p.name == own.name; });
        if (!replaced) core.plugins.push_back(std::move(own));
    }
    for (auto& p : core.plugins) {
        if (!p.init) continue;
        Status s = p.init(*app);
        if (!s) return err("plugin " + p.name + ": " + s.error());
    }
    return app;
}

Result<std::unique_ptr<App>> AppBuilder::build(AppConfig config) {
    return build(std::move(config), make_gtk_backend());
}

}  // namespace quillmar::webview
