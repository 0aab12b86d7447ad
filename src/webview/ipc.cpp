/*
 * Builds the replies to commands the page calls and sees to it that a call is answered once. A
 * Responder turns a result into a SchemeResponse and hands it to the State its copies share, whose
 * done flag lets one answer through. That answer is posted as a closure that runs finish on the
 * main thread. A State destroyed with the flag still unset posts an error reply instead.
 */
#include "webview/ipc.hpp"

#include <atomic>

#include "platform/thread.hpp"
#include "webview/ipc_internal.hpp"

namespace quillmar::webview {

std::string not_allowed_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

namespace {

// The name a reply gives the command: for "plugin:<p>|<cmd>" the part after "|".
std::string_view reply_name(std::string_view command) {
    // In "plugin:fs|read" the bar is at index 9, so the reply names "read"; without a bar the
    // whole name is kept.
    if (command.starts_with("plugin:")) {
        if (auto bar = command.find('|'); bar != std::string_view::npos) return command.substr(bar + 1);
    }
    return command;
}

}  // namespace

std::string not_found_text(std::string_view command) {
    return "Command " + std::string(reply_name(command)) + " not found";
}

bool is_app_origin(std::string_view origin) { return origin == kAppOrigin; }

SchemeResponse ipc_reply(bool ok, std::string json_text, std::string_view origin) {
    SchemeResponse r;
    r.status = ok ? 200 : 400;
    r.headers.emplace_back("Content-Type", "application/json");
    // Only our own pages may read replies; other origins get an opaque failure.
    if (is_app_origin(origin)) r.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
    r.body = std::move(json_text);
    return r;
}

SchemeResponse ipc_error_reply(std::string_view text, std::string_view origin) {
    // Going through Json quotes and escapes the text, so a message with quotes or line breaks in
    // it still makes a valid body.
    return ipc_reply(false, support::dump_json(Json(std::string(text))), origin);
}

// Runs on whichever thread drops the last reference, so the reply is posted rather than given to
// finish here.
Responder::State::~State() {
    if (!done.exchange(true)) {
        // Nobody answered: the page must not wait forever.
        auto f = std::move(finish);
        auto reply = ipc_error_reply("Command " + command + " ended without a reply", origin);
        if (post && f) post([f = std::move(f), reply = std::move(reply)]() mutable { f(std::move(reply)); });
    }
}

void Responder::State::deliver(SchemeResponse reply) {
    // The exchange sets the flag and reads its old value in one step: of two threads answering at
    // once, one sees false and goes on to move finish out.
    if (done.exchange(true)) return;
    auto f = std::move(finish);
    // Moved, never copied, on the window's thread: a reply may be many megabytes.
    if (post && f) post([f = std::move(f), reply = std::move(reply)]() mutable { f(std::move(reply)); });
}

void Responder::respond(Result<OrderedJson> reply) const {
    if (!state_) return;
    if (reply.ok()) {
        state_->deliver(ipc_reply(true, support::dump_json(reply.value()), state_->origin));
    } else if (reply.error_kind() == ErrorKind::cancelled) {
        OrderedJson body = OrderedJson::object();
        body["kind"] = "cancelled";
        body["message"] = reply.error();
        state_->deliver(ipc_reply(false, support::dump_json(body), state_->origin));
    } else {
        state_->deliver(ipc_error_reply(reply.error(), state_->origin));
    }
}

void Responder::respond_json_text(std::string json_text) const {
    if (!state_) return;
    state_->deliver(ipc_reply(true, std::move(json_text), state_->origin));
}

bool Responder::responded() const { return state_ && state_->done.load(); }

// `call` is used here only before returning, to report a failed start; work that answers later
// needs its own copy of the responder.
void run_on_own_thread(const std::string& thread_name, const Invoke& call, std::function<void()> work) {
    if (Status started = platform::start_thread(thread_name, platform::kThreadStackBytes, std::move(work)); !started) {
        call.responder.respond(err("Command " + std::string(reply_name(call.command)) +
                                   " could not run: no thread could be started for it (" + started.error() + ")"));
    }
}

}  // namespace quillmar::webview
