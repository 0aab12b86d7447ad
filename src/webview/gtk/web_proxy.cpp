#include "webview/gtk/web_proxy.hpp"

#include <cstdlib>

#include "support/text.hpp"

namespace quillmar::webview::gtk {

namespace {

// This machine, in the forms GLib's ignore list matches.
constexpr const char* kThisMachine[] = {"localhost", "127.0.0.0/8", "::1"};
// Where a request to this machine could be sent.
constexpr const char* kLoopbackUrls[] = {"http://127.0.0.1/", "http://localhost/", "http://[::1]/"};

// The first proxy of the system's answer; none for a direct connection.
std::optional<std::string> first_proxy(const std::vector<std::string>& answer) {
    if (answer.empty() || answer.front() == "direct://") return std::nullopt;
    return answer.front();
}

std::vector<std::string> gio_lookup(const std::string& url) {
    std::vector<std::string> out;
    GProxyResolver* resolver = g_proxy_resolver_get_default();
    if (!resolver) return out;
    gchar** proxies = g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, nullptr);
    for (gchar** p = proxies; p && *p; ++p) out.emplace_back(*p);
    g_strfreev(proxies);
    return out;
}

}  // namespace

std::optional<WebViewProxy> web_view_proxy(const ProxyLookup& lookup, std::string_view no_proxy) {
    bool proxied = false;
    for (const char* url : kLoopbackUrls) proxied = proxied || first_proxy(lookup(url)).has_value();
    if (!proxied) return std::nullopt;
    // Any host outside this machine and outside no_proxy gets the same answer from the
    // environment's settings, and from a desktop's that name one proxy per scheme.
    WebViewProxy p;
    p.http = first_proxy(lookup("http://quillmar.invalid/"));
    p.https = first_proxy(lookup("https://quillmar.invalid/"));
    for (const char* host : kThisMachine) p.ignore_hosts.emplace_back(host);
    while (!no_proxy.empty()) {
        const std::size_t comma = no_proxy.find(',');
        const std::string_view entry = support::trim_white_space(no_proxy.substr(0, comma));
        if (!entry.empty()) p.ignore_hosts.emplace_back(entry);
        if (comma == std::string_view::npos) break;
        no_proxy.remove_prefix(comma + 1);
    }
    return p;
}

void apply_web_view_proxy(WebKitWebsiteDataManager* manager) {
    const char* no_proxy = std::getenv("no_proxy");
    if (!no_proxy || !*no_proxy) no_proxy = std::getenv("NO_PROXY");
    const std::optional<WebViewProxy> p = web_view_proxy(gio_lookup, no_proxy ? no_proxy : "");
    if (!p) return;
    std::vector<const gchar*> ignore;
    for (const auto& h : p->ignore_hosts) ignore.push_back(h.c_str());
    ignore.push_back(nullptr);
    // wss and anything else take the https proxy; "direct://" is GLib's word for none.
    WebKitNetworkProxySettings* settings =
        webkit_network_proxy_settings_new(p->https ? p->https->c_str() : nullptr, ignore.data());
    webkit_network_proxy_settings_add_proxy_for_scheme(settings, "http", p->http ? p->http->c_str() : "direct://");
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
}

}  // namespace quillmar::webview::gtk
