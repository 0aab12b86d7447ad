#pragma once
// Requests to the program's own URL schemes (the app pages, the asset protocol, the IPC
// channel) and their responses, independent of the web-view backend.
//
//   SchemeResponse serve(const SchemeRequest& r) {
//       if (r.path == "/") return {200, {{"Content-Type", "text/html"}}, "<!doctype html>..."};
//       return {404, {}, ""};
//   }
//   config.app_scheme = serve;   // pages at kAppOrigin, e.g. "quillmar-app://localhost/login/"
//
// The app origin is registered as a secure context (crypto.subtle and localStorage work) and
// as CORS-enabled, so pages may fetch the IPC scheme.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmar::webview {

// The program's own pages. Its origin is what a page's fetch sends as the Origin header.
inline constexpr std::string_view kAppScheme = "quillmar-app";
inline constexpr std::string_view kAppOrigin = "quillmar-app://localhost";
// Local files (the handler checks the scope): "asset://localhost/" + percent-encoded path.
inline constexpr std::string_view kAssetScheme = "asset";
inline constexpr std::string_view kAssetOrigin = "asset://localhost";
// Commands: POST "ipc://localhost/" + percent-encoded command name (see ipc.hpp).
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";

using Headers = std::vector<std::pair<std::string, std::string>>;

struct SchemeRequest {
    std::string method;   // "GET", "POST", ...
    std::string url;      // the full URL as the web view gives it
    std::string path;     // the URL's path, percent-encoding kept
    std::string query;    // without "?"
    Headers headers;      // request headers (Origin, Range, ...)
    std::string body;     // POST body bytes
    std::string window_label;  // label of the calling window ("" when unknown)
};

struct SchemeResponse {
    int status = 200;
    Headers headers;   // Content-Type and the rest, in order
    std::string body;
};

// Answers one request of a scheme. Runs on the main thread; must not throw (an escaped
// exception is reported as a panic and answered with status 500).
using SchemeHandler = std::function<SchemeResponse(const SchemeRequest&)>;

// The value of the first header named `name` (ASCII case-insensitive), or none.
std::optional<std::string> find_header(const Headers& headers, std::string_view name);

// True when `url` (as the engine gives it: canonical, host lower-cased) is of `origin`
// ("https://host[:port]"): the origin itself, or followed by "/", "?" or "#".
bool is_url_of_origin(std::string_view url, std::string_view origin);
// The same for the app origin.
bool is_app_url(std::string_view url);

// Splits a URL of a scheme into path and query ("#fragment" dropped): "a://h/x?y#z" -> "/x", "y".
std::pair<std::string, std::string> split_url_path(std::string_view url);

}  // namespace quillmar::webview
