/*
 * Answers a request from the table of embedded files. serve_app_asset reduces the URL to a path,
 * tries a fixed series of keys and takes the content type from the file found. For HTML it parses
 * the policy anew, lets add_csp_nonces put fresh nonces into both page and policy, and sends the
 * policy as a header. Since page and header must carry the same nonces, both are built within the
 * same request.
 */
#include "manifest/serve_app_asset.hpp"

#include <algorithm>
#include <cstdint>

#include "manifest/nonce_placeholders.hpp"
#include "manifest/origins.hpp"
#include "platform/random.hpp"
#include "support/text.hpp"
#include "support/url.hpp"
#include "support/windows_path.hpp"

namespace quillmar::manifest {
namespace {

// Folds only `text`, so the prefix must be given in lower case.
bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != prefix[i]) return false;
    }
    return true;
}

std::string extension_of(std::string_view key) {
    std::size_t slash = key.find_last_of('/');
    std::size_t dot = key.find_last_of('.');
    // A dot in a folder name is no extension: "/v1.2/readme" gives an empty string.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return std::string(key.substr(dot + 1));
}

std::string new_nonce() {
    std::uint8_t bytes[8];
    platform::random_bytes(bytes, sizeof bytes);
    std::uint64_t v = 0;
    for (std::uint8_t b : bytes) v = (v << 8) | b;
    return std::to_string(v);
}

// The path of a request URL of the app origin, query and fragment cut off.
std::string_view request_path(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    if (url.starts_with(kAppOrigin)) return url.substr(kAppOrigin.size());
    // Any other origin in front (a backend that hands over a differently spelled origin).
    if (std::size_t scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
        // The search starts behind "://", so those slashes are not taken for the start of the
        // path.
        std::size_t path_start = url.find('/', scheme_end + 3);
        return path_start == std::string_view::npos ? std::string_view{} : url.substr(path_start);
    }
    return url;
}

webview::SchemeResponse with_allow_origin(webview::SchemeResponse r) {
    r.headers.emplace_back("Access-Control-Allow-Origin", std::string(kAppOrigin));
    return r;
}

}  // namespace

std::string percent_decode_lossy(std::string_view text) { return support::utf8_lossy(support::percent_decode(text)); }

std::string asset_key_from_path(std::string_view path) {
    std::string key;
    // Either slash separates, as in the Windows web view the pages were written for.
    for (std::string_view part : support::split_windows_path(path)) {
        key += '/';
        key += part;
    }
    return key.empty() ? "/" : key;
}

Csp parse_csp(std::string_view policy) {
    Csp csp;
    for (std::string_view directive : support::split_at(policy, ';')) {
        CspDirective d;
        for (std::string_view word : support::split_at(support::trim_white_space(directive), ' ')) {
            // Repeated spaces give empty words. The first real word is the name; a directive
            // without one, as after a trailing ";", is dropped.
            if (word.empty()) continue;
            if (d.name.empty()) {
                d.name = std::string(word);
            } else {
                d.sources.emplace_back(word);
            }
        }
        if (!d.name.empty()) csp.push_back(std::move(d));
    }
    return csp;
}

std::string csp_text(const Csp& csp) {
    std::string out;
    for (const auto& d : csp) {
        if (!out.empty()) out += "; ";
        out += d.name;
        for (const auto& s : d.sources) {
            out += ' ';
            out += s;
        }
    }
    return out;
}

void add_csp_nonces(std::string& page, std::string_view placeholder, Csp& csp, std::string_view directive,
                    const std::vector<std::string>& hashes) {
    std::vector<std::string> nonces;
    // An empty placeholder would be found at every position, and the loop would never end.
    if (!placeholder.empty()) {
        std::size_t at = 0;
        while ((at = page.find(placeholder, at)) != std::string::npos) {
            nonces.push_back(new_nonce());
            page.replace(at, placeholder.size(), nonces.back());
            // Continues behind the inserted nonce. Each occurrence gets its own nonce, and all of
            // them are listed in the directive.
            at += nonces.back().size();
        }
    }
    // Leaves the policy untouched when there is nothing to add. Creating the directive anyway
    // would stop "default-src" from applying to that kind of resource.
    if (nonces.empty() && hashes.empty()) return;
    auto it = std::find_if(csp.begin(), csp.end(), [&](const CspDirective& d) { return d.name == directive; });
    if (it == csp.end()) {
        csp.push_back({std::string(directive), {}});
        // push_back may reallocate, so the iterator is taken again.
        it = std::prev(csp.end());
    }
    auto& sources = it->sources;
    if (std::find(sources.begin(), sources.end(), "'self'") == sources.end()) sources.emplace_back("'self'");
    for (const auto& n : nonces) sources.push_back("'nonce-" + n + "'");
    sources.insert(sources.end(), hashes.begin(), hashes.end());
}

// The bytes outrank the extension except for ".svg": a file named "x.js" that begins with
// "<!DOCTYPE html" is "text/html". A byte order mark and leading white space are skipped before
// that test.
std::string app_asset_content_type(std::string_view key, std::string_view bytes) {
    if (key.ends_with(".svg")) return "image/svg+xml";
    std::string_view head = bytes;
    if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
    head = support::trim_white_space(head.substr(0, 64));
    if (starts_with_ci(head, "<!doctype html") || starts_with_ci(head, "<html")) return "text/html";
    if (bytes.starts_with("wOFF") || bytes.starts_with("wOF2")) return "application/font-woff";
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
    if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
    const std::string ext = extension_of(key);
    if (ext == "js") return "text/javascript";
    if (ext == "css") return "text/css";
    if (ext == "html") return "text/html";
    return "text/html";
}

webview::SchemeResponse serve_app_asset(const EmbeddedAssetTable& table, std::string_view policy,
                                        const webview::SchemeRequest& request) {
    std::string_view raw = request_path(request.url.empty() ? request.path : request.url);
    // "/login/" becomes "login" and yields the candidates "/login", "/login.html",
    // "/login/index.html" and "/index.html", in that order. "/" leaves an empty path and goes
    // straight to "index.html".
    if (raw.ends_with('/')) raw.remove_suffix(1);
    std::string path = percent_decode_lossy(raw);
    if (path.empty())
        path = "index.html";
    else
        path.erase(0, 1);

    const std::string candidates[] = {asset_key_from_path(path), asset_key_from_path(path + ".html"),
                                      asset_key_from_path(path + "/index.html"), "/index.html"};
    std::optional<std::string> bytes;
    std::string key;
    for (const auto& k : candidates) {
        if ((bytes = lookup_asset(table, k))) {
            key = k;
            break;
        }
    }
    if (!bytes)
        return with_allow_origin({500, {{"Content-Type", "text/plain"}}, "Asset not found: " + candidates[3]});

    webview::SchemeResponse r;
    r.headers.emplace_back("Content-Type", app_asset_content_type(key, *bytes));
    // Tests the key that was found, not the requested path, so "/login" answered by "/login.html"
    // still gets its policy. Other files keep their exact bytes.
    if (key.ends_with(".html")) {
        std::string page = support::utf8_lossy(*bytes);
        Csp csp = parse_csp(policy);
        // The hashes are looked up by the same key and cover scripts only; styles rely on nonces.
        add_csp_nonces(page, SCRIPT_NONCE_PLACEHOLDER, csp, "script-src", page_csp_hashes(table, key));
        add_csp_nonces(page, STYLE_NONCE_PLACEHOLDER, csp, "style-src", {});
        r.headers.emplace_back("Content-Security-Policy", csp_text(csp));
        r.body = std::move(page);
    } else {
        r.body = std::move(*bytes);
    }
    return with_allow_origin(std::move(r));
}

}  // namespace quillmar::manifest
