/*
 * Plain text helpers for scheme requests: header lookup, origin matching and splitting a URL. They
 * work on the URL as given, without decoding or normalising it.
 */
#include "webview/scheme.hpp"

#include "support/text.hpp"

namespace quillmar::webview {

std::optional<std::string> find_header(const Headers& headers, std::string_view name) {
    const std::string wanted = support::ascii_lower(name);
    for (const auto& [k, v] : headers) {
        if (support::ascii_lower(k) == wanted) return v;
    }
    return std::nullopt;
}

bool is_url_of_origin(std::string_view url, std::string_view origin) {
    if (origin.empty() || !url.starts_with(origin)) return false;
    const std::string_view rest = url.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_app_url(std::string_view url) { return is_url_of_origin(url, kAppOrigin); }

std::pair<std::string, std::string> split_url_path(std::string_view url) {
    if (auto hash = url.find('#'); hash != std::string_view::npos) url = url.substr(0, hash);
    std::string_view rest = url;
    if (auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
        rest = rest.substr(scheme_end + 3);
        auto slash = rest.find_first_of("/?");
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    std::string query;
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        query = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }
    std::string path(rest);
    if (path.empty()) path = "/";
    return {path, query};
}

}  // namespace quillmar::webview
