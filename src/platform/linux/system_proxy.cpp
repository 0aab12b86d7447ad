#include "platform/system_proxy.hpp"

#include <gio/gio.h>

#include "support/text.hpp"

namespace quillmar::platform {

namespace {

// GIO's proxy schemes and libcurl's names for them. GIO's SOCKS5 passes host names to the proxy,
// which libcurl calls socks5h.
std::optional<std::string> curl_proxy(std::string_view gio) {
    struct Kind {
        std::string_view gio, curl;
    };
    static constexpr Kind kKinds[] = {{"http://", "http://"},     {"https://", "https://"}, {"socks5://", "socks5h://"},
                                      {"socks4a://", "socks4a://"}, {"socks4://", "socks4://"}};
    for (const Kind& k : kKinds) {
        if (support::starts_with(gio, k.gio)) return std::string(k.curl) + std::string(gio.substr(k.gio.size()));
    }
    return std::nullopt;
}

}  // namespace

Result<std::optional<std::string>> system_proxy_for(std::string_view url) {
    GProxyResolver* resolver = g_proxy_resolver_get_default();
    if (!resolver) return std::optional<std::string>();
    const std::string text(url);
    GError* error = nullptr;
    gchar** proxies = g_proxy_resolver_lookup(resolver, text.c_str(), nullptr, &error);
    if (!proxies) {
        std::string message = error && error->message ? error->message : "unknown error";
        if (error) g_error_free(error);
        return err("could not look up the proxy: " + message);
    }
    // The first entry that can be used wins, as GIO tries them in order.
    Result<std::optional<std::string>> out = err("the system names no proxy that can be used");
    for (gchar** p = proxies; *p; ++p) {
        const std::string_view entry(*p);
        if (entry == "direct://") {
            out = std::optional<std::string>();
            break;
        }
        if (auto proxy = curl_proxy(entry)) {
            out = std::optional<std::string>(std::move(*proxy));
            break;
        }
    }
    g_strfreev(proxies);
    return out;
}

}  // namespace quillmar::platform
