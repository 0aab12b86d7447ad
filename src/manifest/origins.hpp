#pragma once
// The origins and schemes of our web-view framework, as the pages and the security policy see
// them. The app scheme serves the embedded web UI, `ipc:` carries commands, `asset:` serves
// cached artwork from disk. The http/https forms of the IPC and asset origins are the ones a
// Windows (WebView2) backend answers under; the policy lists both so one policy text serves
// every backend.
#include <string_view>

#include "webview/scheme.hpp"

namespace quillmar::manifest {

inline constexpr std::string_view kAppScheme = webview::kAppScheme;
inline constexpr std::string_view kAppOrigin = webview::kAppOrigin;

inline constexpr std::string_view kIpcScheme = webview::kIpcScheme;
inline constexpr std::string_view kIpcHttpOrigin = "http://ipc.localhost";
inline constexpr std::string_view kIpcHttpsOrigin = "https://ipc.localhost";

inline constexpr std::string_view kAssetScheme = webview::kAssetScheme;
inline constexpr std::string_view kAssetOrigin = webview::kAssetOrigin;
inline constexpr std::string_view kAssetHttpOrigin = "http://asset.localhost";
inline constexpr std::string_view kAssetHttpsOrigin = "https://asset.localhost";

// The web UI's development server (a development build loads the pages from it).
inline constexpr std::string_view kDevServerUrl = "http://localhost:3001/";
inline constexpr std::string_view kDevServerOrigin = "http://localhost:3001";

}  // namespace quillmar::manifest
