#pragma once
// The proxy that the system names for a URL, as the web view's own requests use it. On Linux
// this is GIO's default resolver, the one WebKit's network process asks: the desktop's proxy
// settings under GNOME, otherwise http_proxy, https_proxy and no_proxy from the environment
// (upper or lower case; http_proxy serves https URLs too when https_proxy is not set).
//
//   auto proxy = QM_TRY(platform::system_proxy_for("https://api.example.com/x"));
//   // none: connect directly; else "http://proxy:3128", "socks5h://proxy:1080", ...
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::platform {

// The proxy in libcurl's form, or none for a direct connection. Fails when the system's lookup
// fails or names only proxies of a kind libcurl cannot use.
Result<std::optional<std::string>> system_proxy_for(std::string_view url);

}  // namespace quillmar::platform
