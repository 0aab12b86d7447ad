#pragma once
// Commands called by the page: `window.__QUILLMAR__.invoke(cmd, args)` POSTs to
// "ipc://localhost/<cmd>" and resolves with the reply (see bridge.hpp).
//
//   config.permission_check = [](const CallOrigin& c) {
//       return c.window_label == "main" && is_app_origin(c.origin);
//   };
//   builder.invoke_handler([](Invoke& call) {
//       if (call.command != "ping") return false;        // unknown: "Command ping not found"
//       call.responder.respond(OrderedJson("pong"));      // once, from any thread
//       return true;
//   });
//
// Order of one call, before any side effect: the permission check (command name, calling
// window's label, the request's Origin header), as the request arrives; a refusal is answered
// with not_allowed_text(name) and nothing else runs. An allowed call takes its place then: calls
// reach their handlers in the order the page sent them, however long each body takes to read.
// Then the body is read: a Content-Type of "application/octet-stream" hands the bytes over raw;
// any other body is parsed as JSON with a bounded depth and a tree bounded by the body's size (an
// empty body is {}), and a body that does not parse is answered with "Invalid IPC body for
// command <name>: <reason>" without reaching the handler; so is one that did not come whole
// ("IPC body for command <name> could not be read: <reason>", or "... is larger than 64 MiB").
// Names that begin "plugin:<name>|" go to that plugin's command handler, the rest to the invoke
// handler. Unknown commands get not_found_text().
//
// Replies: status 200 with the JSON value, or status 400 with the error text as a JSON string;
// an error the user called off (ErrorKind::cancelled) is the object
// {"kind":"cancelled","message":<text>} instead, so that the page tells it from a failure.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "support/json.hpp"
#include "support/result.hpp"

namespace quillmar::webview {

class App;

// "Command <name> not allowed by ACL": the name as the page sent it.
std::string not_allowed_text(std::string_view command);
// "Command <name> not found": for "plugin:<p>|<cmd>" the part after "|", else the whole name.
std::string not_found_text(std::string_view command);
// True when `origin` (an Origin header) is exactly the program's own page origin.
bool is_app_origin(std::string_view origin);

struct CallOrigin {
    std::string_view command;       // exactly as sent, percent-decoding done
    std::string_view window_label;  // "" when the calling view belongs to no window of ours
    std::string_view origin;        // the request's Origin header ("" when it had none)
};
using PermissionCheck = std::function<bool(const CallOrigin&)>;

// Delivers the reply of one call. Copies share one call: the first respond() wins, later ones
// are ignored. May be used from any thread: the reply is handed to the main thread. When the
// last copy goes away unanswered, the page gets "Command <name> ended without a reply", so a
// call never hangs.
class Responder {
public:
    struct State;
    Responder() = default;
    explicit Responder(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void respond(Result<OrderedJson> reply) const;
    // Sends an already-serialised JSON value as the success reply.
    void respond_json_text(std::string json_text) const;
    bool responded() const;

private:
    std::shared_ptr<State> state_;
};

// Raw bytes of a call whose body was not JSON.
struct RawBody {
    std::string bytes;
};
using InvokeBody = std::variant<Json, RawBody>;

struct Invoke {
    std::string command;
    InvokeBody body;
    std::string window_label;
    App* app = nullptr;
    Responder responder;

    // The JSON body, or null when the call carried raw bytes.
    const Json* json() const { return std::get_if<Json>(&body); }
};

// Returns false when it does not know the command (and then has not used the responder).
using InvokeHandler = std::function<bool(Invoke&)>;

// Runs work that waits (on the network, on a service) on a thread of its own, named
// `thread_name` for the system's tools and panic reports. Without a thread the call is answered
// "Command <name> could not run: no thread could be started for it (<reason>)", the name as in
// not_found_text, and `work` never runs.
void run_on_own_thread(const std::string& thread_name, const Invoke& call, std::function<void()> work);

}  // namespace quillmar::webview
