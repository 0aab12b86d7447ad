#pragma once
// The web view's proxy: the one the system names (GIO's resolver, which WebKit's network process
// asks), except that requests to this machine go direct, as the shell's own do (a proxy elsewhere
// could not reach them, and plain http to them would leave the machine with whatever they carry).
// Where the system already sends them direct, its own settings stay as they are; otherwise the
// web view gets the system's proxy per scheme with this machine, and the no_proxy hosts of the
// environment, left out.
//
//   apply_web_view_proxy(webkit_web_context_get_website_data_manager(context));
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::webview::gtk {

struct WebViewProxy {
    std::optional<std::string> http;   // the proxy of http URLs; none: direct
    std::optional<std::string> https;  // of https (and wss) URLs
    std::vector<std::string> ignore_hosts;
};

// The proxies the system names for a URL, in GIO's form ("direct://", "http://proxy:3128",
// "socks5://proxy:1080"); empty when it cannot say.
using ProxyLookup = std::function<std::vector<std::string>(const std::string& url)>;

// None: the system sends requests to this machine direct already. `no_proxy` is the
// environment's list of hosts to reach directly ("" when unset).
std::optional<WebViewProxy> web_view_proxy(const ProxyLookup& lookup, std::string_view no_proxy);

// The decision above with GIO's default resolver and the environment, applied to `manager`.
void apply_web_view_proxy(WebKitWebsiteDataManager* manager);

}  // namespace quillmar::webview::gtk
