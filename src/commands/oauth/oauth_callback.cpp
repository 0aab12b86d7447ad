/*
 * Judges each navigation of a sign-in window and, when it carries the flow's result, sends that
 * result to the main window and closes the sign-in windows. handle_oauth_navigation picks the rule
 * from the root label, asks the URL predicates whether the page may give a result, and passes the
 * value to deliver_oauth_result. That function uses the shared delivered flag to let one
 * navigation win, however many windows of the flow navigate. The application is reached through
 * OAuthAppOps alone.
 */
#include "commands/oauth/oauth_callback.hpp"

#include <quillmar/build_settings.hpp>

#include "commands/oauth/pkce_verifier_store.hpp"
#include "support/text.hpp"
#include "webview/app.hpp"

namespace quillmar::commands::oauth {

namespace {

using support::ascii_lower;
using support::contains;

bool is_discord_link_window(std::string_view label) { return contains(label, "-discord-link-"); }
// A label such as "oauth-discord-link-1" contains "-discord-" as well, so link windows have to be
// excluded here or they would fall under the loopback-only rule.
bool is_discord_window(std::string_view label) {
    return contains(label, "-discord-") && !is_discord_link_window(label);
}
bool is_epic_window(std::string_view label) { return contains(label, "-epic-"); }

// The first match wins even when its value is empty; later duplicates are not looked at.
std::optional<std::string> first_param(std::string_view text, std::string_view name) {
    for (auto& [k, v] : support::form_urldecode(text)) {
        if (k == name) return std::move(v);
    }
    return std::nullopt;
}

std::optional<std::string> host_of(const char* url) {
    auto u = support::parse_url(url);
    if (!u || !u->host || u->host->empty()) return std::nullopt;
    return *u->host;
}

}  // namespace

// The callbacks keep a plain pointer to the app, so it must outlive them and each navigation
// handler holding a copy.
OAuthAppOps app_oauth_ops(webview::App& app) {
    webview::App* a = &app;
    OAuthAppOps ops;
    ops.emit_to_main = [a](const OrderedJson& payload) { a->emit_to("main", kOAuthCodeEvent, payload); };
    ops.window_labels = [a] { return a->window_labels(); };
    ops.close_window = [a](const std::string& label) {
        if (auto w = a->get_window(label)) (void)w->close();
    };
    return ops;
}

OrderedJson serialize_oauth_code_payload(const OAuthCodePayload& p) {
    OrderedJson j = OrderedJson::object();
    j["windowLabel"] = p.window_label;
    j["code"] = p.code;
    if (p.detail) j["detail"] = *p.detail;
    if (p.pkce_verifier) j["pkceVerifier"] = *p.pkce_verifier;
    return j;
}

// A parameter in the query hides one in the fragment, even if it is empty: "?code=#code=7" gives
// "". With no match in the query, "#/done?code=7" is searched as "code=7" and "#code=7" as a
// whole.
std::optional<std::string> find_url_param(const support::Url& url, std::string_view name) {
    if (auto v = first_param(url.query.value_or(""), name)) return v;
    if (!url.fragment) return std::nullopt;
    std::string_view f = *url.fragment;
    if (auto q = f.find('?'); q != std::string_view::npos) f = f.substr(q + 1);
    return first_param(f, name);
}

bool is_discord_loopback_callback(const support::Url& url) {
    const std::string path = ascii_lower(url.path);
    if (path != "/auth/callback" && path != "/auth/callback/") return false;
    if (!url.host) return false;
    const std::string host = ascii_lower(*url.host);
    // The raw port is compared here, so a URL that names no port does not match.
    if (host == "127.0.0.1") return url.port == 38492;
    if (host == "localhost") return url.port_or_known_default() == 3001;
    return false;
}

bool is_epic_redirect_url(const support::Url& url) {
    if (!url.host || url.path != "/id/api/redirect") return false;
    const std::string host = ascii_lower(*url.host);
    const std::string domain = ascii_lower(build_settings::kEpicWebDomain);
    return host == domain || host == "www." + domain;
}

// Looks at the end of the path only, so a prefix before it is fine. The host is not checked here;
// the caller pairs this with is_service_or_loopback_host.
bool is_discord_link_result_page(const support::Url& url) {
    const std::string path = ascii_lower(url.path);
    return path.ends_with("/public/discord-link/result") || path.ends_with("/public/discord-link/result/");
}

bool is_epic_loopback_page(const support::Url& url) {
    if (!url.host) return false;
    const std::string host = ascii_lower(*url.host);
    return (host == "localhost" || host == "127.0.0.1") && contains(ascii_lower(url.path), "authorized");
}

bool is_service_or_loopback_host(const support::Url& url) {
    if (!url.host || url.host->empty()) return false;
    const std::string host = ascii_lower(*url.host);
    if (host == "localhost" || host == "127.0.0.1" || host == "[::1]") return true;
    // Both hosts are parsed once, on the first call. A setting without a usable host leaves an
    // empty optional, which equals no host string.
    static const std::optional<std::string> api = host_of(build_settings::kApiBaseUrl);
    static const std::optional<std::string> site = host_of(build_settings::kWebSiteUrl);
    return host == api || host == site;
}

// The infix keeps neighbouring labels apart: root "oauth-1" takes "oauth-1-nw-0" but not
// "oauth-10".
std::vector<std::string> oauth_window_labels(const std::vector<std::string>& labels, std::string_view root) {
    const std::string prefix = std::string(root) + std::string(kPopupLabelInfix);
    std::vector<std::string> out;
    for (const auto& l : labels) {
        if (l == root || l.starts_with(prefix)) out.push_back(l);
    }
    return out;
}

bool handle_oauth_navigation(const OAuthAppOps& ops, const std::string& root, const std::string& param,
                             const support::Url& u, const std::shared_ptr<std::atomic<bool>>& delivered) {
    // Discord link result page.
    if (is_discord_link_window(root) && is_discord_link_result_page(u) && is_service_or_loopback_host(u)) {
        if (auto v = find_url_param(u, param)) return deliver_oauth_result(ops, root, param, u, *v, delivered);
        // A failed link may come back with only an error. It is delivered as code "0", and
        // deliver_oauth_result adds the discordError text as detail.
        if (param == "discordLinked" && find_url_param(u, "discordError")) {
            return deliver_oauth_result(ops, root, param, u, "0", delivered);
        }
    }
    // Discord loopback callback: the whole URL is the result.
    if (is_discord_window(root) && is_discord_loopback_callback(u)) {
        // The names only decide whether this is an answer; whichever is found, the receiver gets
        // the full URL and can read code, token or error from it.
        for (std::string_view name : {"code", "access_token", "error", "error_description"}) {
            if (find_url_param(u, name)) return deliver_oauth_result(ops, root, param, u, u.serialize(), delivered);
        }
        return true;
    }
    // The awaited parameter.
    std::optional<std::string> v;
    // The fallback to "code" applies only when authorizationCode is absent; a present but empty
    // one is kept and later delivers nothing.
    if (param == "authorizationCode") {
        v = find_url_param(u, "authorizationCode");
        if (!v) v = find_url_param(u, "code");
    } else {
        v = find_url_param(u, param);
    }
    if (!v) return true;
    // Discord sign-in windows were settled by the callback branch above, so the parameter on
    // another page is ignored.
    if (is_discord_window(root)) return true;
    if (is_epic_window(root)) {
        if (is_epic_loopback_page(u)) return deliver_oauth_result(ops, root, param, u, support::trimmed(*v), delivered);
        // The redirect page counts only once its URL carries a code, which is what the bridge
        // script adds by reloading it.
        if (is_epic_redirect_url(u) && (find_url_param(u, "code") || find_url_param(u, "authorizationCode"))) {
            return deliver_oauth_result(ops, root, param, u, support::trimmed(*v), delivered);
        }
        return true;
    }
    // Plain and Discord link windows: only the service's own pages (or loopback) give results.
    if (!is_service_or_loopback_host(u)) return true;
    return deliver_oauth_result(ops, root, param, u, support::trimmed(*v), delivered);
}

bool deliver_oauth_result(const OAuthAppOps& ops, const std::string& root, const std::string& param,
                          const support::Url& u, const std::string& code,
                          const std::shared_ptr<std::atomic<bool>>& delivered) {
    // Must come before the flag is set: a blank value would otherwise use up the single delivery
    // and the real result would be dropped.
    if (support::trim_white_space(code).empty()) return true;
    // The exchange is atomic, so of several navigations exactly one sees false and continues. The
    // others are cancelled without a second event.
    if (delivered->exchange(true)) return false;

    OAuthCodePayload payload;
    payload.window_label = root;
    payload.code = code;
    if (param == "discordLinked") payload.detail = find_url_param(u, "discordError");
    if (param == "steamLinked") payload.detail = find_url_param(u, "steamError");
    // Taken under the root label even when a popup finished the flow, since open_oauth_window
    // stored it under that label.
    payload.pkce_verifier = take_pkce_verifier(root);
    if (ops.emit_to_main) ops.emit_to_main(serialize_oauth_code_payload(payload));

    // All labels first: closing changes the list.
    const std::vector<std::string> labels = oauth_window_labels(ops.window_labels ? ops.window_labels() : std::vector<std::string>{}, root);
    for (const auto& l : labels) {
        if (ops.close_window) ops.close_window(l);
    }
    return false;
}

}  // namespace quillmar::commands::oauth
