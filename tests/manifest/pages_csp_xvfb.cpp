// Loads every embedded page in a real WebKitGTK window, served by serve_app_asset with the
// built-in policy, and fails on any content-security-policy violation or a page whose script
// did not render. A user script (not subject to the page's policy) reports violations and
// the end of each load; from the page it also calls the IPC scheme (as the bridge does) and
// loads a cached cover through the asset protocol, both of which the policy must admit.
// Run under xvfb-run; exits non-zero on failure.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/test_home.hpp"
#include "manifest/app_manifest.hpp"
#include "manifest/embedded_assets.hpp"
#include "manifest/origins.hpp"
#include "manifest/serve_app_asset.hpp"
#include "manifest/serve_local_file.hpp"
#include "support/json.hpp"
#include "webview/scheme.hpp"

namespace {

using namespace quillmar;

// The last path has no page of its own; it must still be answered with a page whose script
// renders.
const char* const kPaths[] = {
    "/",          "/login/",    "/register/",     "/forgot-password/", "/reset-password/",
    "/auth/callback/", "/dashboard/", "/games/", "/friends/",         "/sessions/",
    "/sessions/new/", "/sessions/new/shortlist/", "/account/", "/404.html", "/404/", "/_not-found/",
    "/no/such/page/",
};

// ART_URL is replaced by the JSON text of the cover's asset URL.
const char* kReporter = R"JS(
(() => {
  const post = (m) => window.webkit.messageHandlers.qmcsp.postMessage(JSON.stringify(m));
  document.addEventListener('securitypolicyviolation', (e) =>
    post({ kind: 'violation', directive: e.violatedDirective, blocked: e.blockedURI, sample: e.sample }));
  const ipc = () => fetch('ipc://localhost/ping', { method: 'POST', body: '{}' })
    .then((r) => r.ok, () => false);
  const art = () => new Promise((done) => {
    const img = new Image();
    img.onload = () => done(img.naturalWidth === 1);
    img.onerror = () => done(false);
    img.src = ART_URL;
  });
  window.addEventListener('load', () =>
    requestAnimationFrame(() => requestAnimationFrame(async () => {
      const [ipcOk, artOk] = await Promise.all([ipc(), art()]);
      // Pages load their screens as separate chunks: on a busy machine that takes a while.
      const shown = () => document.querySelector('[data-page], .boot-screen, .not-found') !== null;
      for (let waited = 0; !shown() && waited < 15000; waited += 100) {
        await new Promise((r) => setTimeout(r, 100));
      }
      setTimeout(() => post({ kind: 'loaded', url: location.href, rendered: shown(), ipcOk, artOk }), 200);
    })));
})();
)JS";

// A 1x1 PNG.
const unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                              0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
                              0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
                              0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
                              0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// State shared by main and the callbacks, which get it as their user data. The callbacks run on
// the GTK main loop, so no lock is needed, and the object lives in main until that loop has ended.
struct Run {
    WebKitWebView* view = nullptr;
    // Sent with the app's pages. It is read anew for each request, so a change takes effect with
    // the next load.
    std::string policy;
    std::filesystem::path art_scope;
    // Index of the path to load next; the page being loaded now is at next - 1.
    std::size_t next = 0;
    std::vector<std::string> failures;
    // One page can add several failures, so the pages are also kept in a set and counted once each
    // in the summary.
    std::set<std::string> failed_pages;
    bool timed_out = false;
    // Last, one page under a policy that forbids fonts: the detector must see that violation,
    // or a silent detector would pass every page.
    bool control = false;
    int control_violations = 0;
};

// Takes the run one step further: the next path, then the control page, then out of the main loop.
// main calls it once to start, and after that each "loaded" report calls it, so a single page is
// under way at a time.
void load_next(Run& run) {
    if (run.control) {
        gtk_main_quit();
        return;
    }
    if (run.next == std::size(kPaths)) {
        run.control = true;
        // Just font-src is replaced. Scripts must stay allowed as before, so that the control page
        // loads like the others and differs in its fonts alone.
        manifest::Csp csp = manifest::parse_csp(run.policy);
        for (auto& d : csp)
            if (d.name == "font-src") d.sources = {"'none'"};
        run.policy = manifest::csp_text(csp);
        webkit_web_view_load_uri(run.view, (std::string(manifest::kAppOrigin) + "/").c_str());
        return;
    }
    // The increment comes before the load starts, so reports from this page find it at next - 1.
    std::string url = std::string(manifest::kAppOrigin) + kPaths[run.next++];
    webkit_web_view_load_uri(run.view, url.c_str());
}

void respond(WebKitURISchemeRequest* request, const webview::SchemeResponse& resp) {
    // g_bytes_new copies the body, so the stream does not depend on resp, which may be gone before
    // WebKit has read it.
    auto* bytes = g_bytes_new(resp.body.data(), resp.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(resp.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(resp.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : resp.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
        // WebKit takes the content type through a setter of its own, so it is passed on in
        // addition to the header.
        if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(response, value.c_str());
    }
    // The response takes over the headers here, which is why they are not released below with the
    // other objects.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Copies the method and the URL alone; the handlers see no request headers and no body.
webview::SchemeRequest scheme_request(WebKitURISchemeRequest* request) {
    webview::SchemeRequest r;
    r.method = webkit_uri_scheme_request_get_http_method(request);
    r.url = webkit_uri_scheme_request_get_uri(request);
    return r;
}

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* run = static_cast<Run*>(data);
    respond(request, manifest::serve_app_asset(manifest::embedded_web_ui(), run->policy, scheme_request(request)));
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* run = static_cast<Run*>(data);
    // art_scope is the folder the asset protocol serves from, so the cover has to lie beneath it.
    respond(request, manifest::serve_local_file(scheme_request(request), run->art_scope));
}

// Stands in for the command channel: every call answers null.
void on_ipc_request(WebKitURISchemeRequest* request, gpointer) {
    // The page's fetch goes to another scheme and so crosses origins. Without the allow-origin
    // header it would be rejected, and ipcOk would be false although the policy admitted the call.
    respond(request, {200,
                      {{"Content-Type", "application/json"},
                       {"Access-Control-Allow-Origin", std::string(manifest::kAppOrigin)}},
                      "null"});
}

// Handles one report from the injected script. A violation is recorded and the page goes on, so
// several can be collected; it is the "loaded" report that moves the run to the next page.
void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* run = static_cast<Run*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // The string is newly allocated and belongs to the caller, hence the g_free once it is parsed.
    gchar* text = jsc_value_to_string(value);
    auto message = support::parse_json_bounded(text ? text : "");
    g_free(text);
    if (!message || !message->is_object()) {
        run->failures.push_back("unreadable report");
        return;
    }
    const Json& m = *message;
    // On the control page violations are wanted, so they are counted and not recorded as failures.
    // Its "loaded" report makes load_next end the main loop.
    if (run->control) {
        if (m.value("kind", "") == "violation") ++run->control_violations;
        if (m.value("kind", "") == "loaded") load_next(*run);
        return;
    }
    // While "/login/" loads, next is 2 and kPaths[1] names it.
    const std::string page = kPaths[run->next - 1];
    if (m.value("kind", "") == "violation") {
        run->failed_pages.insert(page);
        run->failures.push_back(page + ": violates " + m.value("directive", "?") + " (blocked " +
                                m.value("blocked", "?") + ", sample " + m.value("sample", "") + ")");
    } else if (m.value("kind", "") == "loaded") {
        const std::pair<const char*, const char*> checks[] = {
            {"rendered", "its script rendered nothing"},
            {"ipcOk", "a command call from the page did not go through"},
            {"artOk", "the cached cover did not load through the asset protocol"},
        };
        for (const auto& [key, what] : checks) {
            // A key missing from the report counts as false, so an incomplete report fails the
            // page.
            if (!m.value(key, false)) {
                run->failed_pages.insert(page);
                run->failures.push_back(page + ": " + what);
            }
        }
        std::printf("loaded %s\n", page.c_str());
        load_next(*run);
    }
}

gboolean on_timeout(gpointer data) {
    auto* run = static_cast<Run*>(data);
    run->timed_out = true;
    gtk_main_quit();
    // Removes the timer, so it fires once.
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    // Everything the engine writes goes to a home of this run.
    const quillmar::testing::TestHome home("qm-pages");
    gtk_init(&argc, &argv);
    Run run;
    run.policy = manifest::content_security_policy();

    // A cover in the artwork folder of the run's application-data root.
    const std::filesystem::path data_root = home.app_data();
    // The manifest code works out the folder from a default AssetProtocol and the run's data root,
    // so the cover lands where the protocol looks for it.
    run.art_scope = manifest::asset_scope_root(manifest::AssetProtocol{}, data_root);
    const std::filesystem::path cover = run.art_scope / "42" / "cover.png";
    std::filesystem::create_directories(cover.parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a page asks for it.
    std::ofstream(cover, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    std::string art_url = std::string(manifest::kAssetOrigin) + "/";
    // Percent-encodes the path byte by byte, slashes included: '/' is 0x2F and becomes %2F, which
    // makes the whole path one URL segment. The bytes are unsigned because isalnum and the shift
    // need values from 0 to 255.
    for (unsigned char c : cover.string()) {
        static const char* hex = "0123456789ABCDEF";
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
            art_url += static_cast<char>(c);
        } else {
            art_url += '%';
            art_url += hex[c >> 4];
            art_url += hex[c & 15];
        }
    }
    std::string reporter = kReporter;
    // dump() gives a quoted and escaped string that is also a valid JavaScript literal. 7 is the
    // length of the marker.
    reporter.replace(reporter.find("ART_URL"), 7, Json(art_url).dump());

    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    const std::pair<std::string_view, WebKitURISchemeRequestCallback> schemes[] = {
        {manifest::kAppScheme, on_app_request}, {manifest::kAssetScheme, on_asset_request}, {"ipc", on_ipc_request}};
    for (const auto& [name, callback] : schemes) {
        // WebKit needs a null-terminated name, which a string_view does not promise, so the name
        // is copied.
        const std::string scheme(name);
        webkit_web_context_register_uri_scheme(context, scheme.c_str(), callback, &run, nullptr);
        // Secure keeps requests to these schemes from counting as mixed content, and CORS-enabled
        // lets fetch reach them across origins. Both are set before the first page loads.
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Connected before the handler is registered, so no message can arrive without a receiver.
    g_signal_connect(content, "script-message-received::qmcsp", G_CALLBACK(on_message), &run);
    webkit_user_content_manager_register_script_message_handler(content, "qmcsp");
    // Injection at document start puts the violation listener in place before the page's own
    // content is parsed; later, early violations would be missed.
    WebKitUserScript* script = webkit_user_script_new(reporter.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    // The context and the content manager can be set only at construction, so both are passed to
    // g_object_new.
    run.view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(run.view));
    // The reporter waits for two animation frames, which a view that is not shown may not get.
    gtk_widget_show_all(window);

    // The limit covers the whole run, not a single page.
    g_timeout_add_seconds(240, on_timeout, &run);
    load_next(run);
    gtk_main();

    gtk_widget_destroy(window);
    g_object_unref(content);
    g_object_unref(context);

    if (run.timed_out) {
        // Counts the page under way and those after it as failed. If the time runs out with next
        // at 3, indexes 2 to 16 are added, 15 pages. The test for zero keeps the unsigned
        // subtraction from wrapping.
        for (std::size_t i = run.next == 0 ? 0 : run.next - 1; i < std::size(kPaths); ++i) run.failed_pages.insert(kPaths[i]);
        run.failures.push_back("timed out after " + std::to_string(run.next) + " of " +
                               std::to_string(std::size(kPaths)) + " pages");
    }
    std::printf("control page: %d violation(s) reported, as expected when non-zero\n", run.control_violations);
    if (!run.timed_out && run.control_violations == 0) {
        run.failed_pages.insert("control");
        run.failures.push_back("a page under a policy without fonts reported no violation: the detector is blind");
    }
    for (const auto& f : run.failures) std::fprintf(stderr, "FAIL %s\n", f.c_str());
    std::printf("%zu passed, %zu failed\n", std::size(kPaths) - run.failed_pages.size(), run.failed_pages.size());
    // The exit code follows the failures, not the failed pages, because an unreadable report
    // belongs to no page and must still fail the run.
    return run.failures.empty() ? 0 : 1;
}
