#pragma once
// Serving the embedded web UI on the app origin: path to key with the page fallbacks, the
// per-page content security policy with fresh nonces, and the content type.
//
//   webview::SchemeResponse r = manifest::serve_app_asset(*m.assets, m.security.csp, request);
//   // "/login/" -> "/login/index.html"; an unknown path -> "/index.html" (the client routes it)
#include <string>
#include <string_view>
#include <vector>

#include "manifest/embedded_assets.hpp"
#include "webview/scheme.hpp"

namespace quillmar::manifest {

// "/" + the path's parts joined by "/"; "\" also separates parts and empty parts are dropped.
std::string asset_key_from_path(std::string_view path);

// The page policy: directives in order, each its name and sources.
struct CspDirective {
    std::string name;
    std::vector<std::string> sources;
};
using Csp = std::vector<CspDirective>;
Csp parse_csp(std::string_view policy);
std::string csp_text(const Csp& csp);

// Replaces every `placeholder` in `page` with a new nonce (the decimal text of 8 random bytes)
// and, when there is a nonce or a hash, adds "'self'" (when missing), the nonces and the hashes
// to `directive` (created when the policy lacks it).
void add_csp_nonces(std::string& page, std::string_view placeholder, Csp& csp, std::string_view directive,
                    const std::vector<std::string>& hashes);

// The content type of an embedded file: ".svg" by name, then the bytes' signature, then the
// extension (unknown extensions give "text/html").
std::string app_asset_content_type(std::string_view key, std::string_view bytes);

// Answers one request of the app origin. Every answer allows the window's origin.
webview::SchemeResponse serve_app_asset(const EmbeddedAssetTable& table, std::string_view policy,
                                        const webview::SchemeRequest& request);

// Percent-decodes `text`; a result that is not UTF-8 gets U+FFFD for each bad sequence.
std::string percent_decode_lossy(std::string_view text);

}  // namespace quillmar::manifest
