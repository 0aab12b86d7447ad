// The app, asset and IPC schemes: each request goes to the running application's core, the IPC
// call as it arrives (its body follows once read), a page or asset once its body is read.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "webview/gtk/body_read.hpp"
#include "webview/gtk/c_boundary.hpp"
#include "webview/gtk/gtk_backend_state.hpp"

namespace quillmar::webview::gtk {

namespace {

void finish_request(WebKitURISchemeRequest* r, SchemeResponse resp) {
    // The stream reads the body where it lies: a reply of many megabytes is not copied on the
    // window's thread.
    auto* body = new std::string(std::move(resp.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* in = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* wr = webkit_uri_scheme_response_new(in, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(wr, static_cast<guint>(resp.status),
                                          soup_status_get_phrase(static_cast<guint>(resp.status)));
    SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [k, v] : resp.headers) {
        soup_message_headers_append(h, k.c_str(), v.c_str());
        if (g_ascii_strcasecmp(k.c_str(), "Content-Type") == 0) webkit_uri_scheme_response_set_content_type(wr, v.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(wr, h);  // takes h
    webkit_uri_scheme_request_finish_with_response(r, wr);
    g_object_unref(wr);
    g_object_unref(in);
    g_bytes_unref(bytes);
}

// The request's line and headers, as the scheme handler gets them (the body comes later).
SchemeRequest request_head(State* s, WebKitURISchemeRequest* r) {
    SchemeRequest req;
    const char* method = webkit_uri_scheme_request_get_http_method(r);
    req.method = method ? method : "GET";
    const char* uri = webkit_uri_scheme_request_get_uri(r);
    req.url = uri ? uri : "";
    std::tie(req.path, req.query) = split_url_path(req.url);
    if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(r)) {
        soup_message_headers_foreach(
            h,
            [](const char* name, const char* value, gpointer data) {
                static_cast<Headers*>(data)->emplace_back(name, value);
            },
            &req.headers);
    }
    req.window_label = label_of_view(s, webkit_uri_scheme_request_get_web_view(r));
    return req;
}

// The size the request announces for its body; 0 when it does not say.
std::size_t announced_length(const SchemeRequest& head) {
    const std::optional<std::string> length = find_header(head.headers, "Content-Length");
    return length ? std::strtoull(length->c_str(), nullptr, 10) : 0;
}

// Reads the body of `r`, if it has one, and hands it to `take` (at once when there is none).
void read_request_body(WebKitURISchemeRequest* r, std::size_t expected, std::function<void(BodyRead)> take) {
    GInputStream* in = webkit_uri_scheme_request_get_http_body(r);
    if (!in) return take(BodyRead{});
    read_body(in, kMaxRequestBody, expected, std::move(take));
}

const SchemeResponse kTooLarge{413, {{"Content-Type", "text/plain"}}, "request body too large"};

// A page or asset request: served once its body is read (a form post's).
void serve_when_read(WebKitURISchemeRequest* r, SchemeResponse (*serve)(State* s, const SchemeRequest& req)) {
    State* s = g_current;
    if (!s) return finish_request(r, SchemeResponse{503, {}, ""});
    SchemeRequest req = request_head(s, r);
    g_object_ref(r);
    const std::size_t expected = announced_length(req);
    read_request_body(r, expected, [r, serve, req = std::move(req)](BodyRead body) mutable {
        struct Unref {
            WebKitURISchemeRequest* r;
            ~Unref() { g_object_unref(r); }
        } unref{r};
        State* now = g_current;
        if (!now) return finish_request(r, SchemeResponse{503, {}, ""});
        if (body.too_large) return finish_request(r, kTooLarge);
        req.body = std::move(body.bytes);
        finish_request(r, c_boundary([&] { return serve(now, req); }, SchemeResponse{500, {}, ""}));
    });
}

SchemeResponse serve_app(State* s, const SchemeRequest& req) { return s->hooks.app_request(req); }
SchemeResponse serve_asset(State* s, const SchemeRequest& req) { return s->hooks.asset_request(req); }

// A call takes its place among the others as it arrives; its body follows once read.
void on_ipc_scheme(WebKitURISchemeRequest* r, gpointer) {
    State* s = g_current;
    if (!s) return finish_request(r, SchemeResponse{503, {}, ""});
    SchemeRequest head = request_head(s, r);
    g_object_ref(r);
    auto finished = std::make_shared<bool>(false);
    auto finish = [r, finished](SchemeResponse resp) {
        if (*finished) return;
        *finished = true;
        finish_request(r, std::move(resp));
        g_object_unref(r);
    };
    const std::size_t expected = announced_length(head);
    BodyReceiver take = c_boundary([&] { return s->hooks.ipc_request(std::move(head), finish); }, BodyReceiver{});
    if (!take) {
        finish(SchemeResponse{500, {}, ""});  // nothing, when the core has answered already
        return;
    }
    read_request_body(r, expected, std::move(take));
}

void on_app_scheme(WebKitURISchemeRequest* r, gpointer) { serve_when_read(r, serve_app); }
void on_asset_scheme(WebKitURISchemeRequest* r, gpointer) { serve_when_read(r, serve_asset); }

}  // namespace

void register_schemes(State* s) {
    // A context is process-wide: register once even if a second application is built.
    static bool done = false;
    if (done) return;
    done = true;
    WebKitSecurityManager* sm = webkit_web_context_get_security_manager(s->context);
    const std::pair<std::string_view, WebKitURISchemeRequestCallback> schemes[] = {
        {kAppScheme, on_app_scheme}, {kAssetScheme, on_asset_scheme}, {kIpcScheme, on_ipc_scheme}};
    for (const auto& [name, cb] : schemes) {
        const std::string n(name);
        webkit_web_context_register_uri_scheme(s->context, n.c_str(), cb, nullptr, nullptr);
        // Secure, so the pages are a secure context and may fetch the others without a
        // mixed-content block; CORS-enabled, so cross-scheme fetches are possible at all.
        webkit_security_manager_register_uri_scheme_as_secure(sm, n.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, n.c_str());
    }
}

}  // namespace quillmar::webview::gtk
