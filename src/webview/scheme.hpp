#pragma once
// Requests to the program's own URL schemes (the app pages, the asset protocol) and their
// responses, independent of the web-view backend.
#include <string>
#include <utility>
#include <vector>

namespace quillmar::webview {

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

}  // namespace quillmar::webview
