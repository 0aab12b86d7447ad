#pragma once
// The update feed: one JSON object describing the latest release, served at the configured
// endpoint (a status 204 means there is none).
//
//   {
//     "version": "1.2.0",                      required; semantic version, "v" prefix allowed
//     "date": "2026-12-01T10:00:00Z",          optional text (RFC 3339), or null
//     "notes": "What changed",                 optional text, or null
//     "url": "https://.../quillmar-1.2.0",     required; https (http only to a loopback host)
//     "signature": "<Base64 of the .minisig>"  required; minisign signature of the file at url,
//   }                                          whose trusted comment says "version:1.2.0"
//
// Other members are ignored. An update is reported only when its version is strictly greater
// than the running one by semantic-version precedence (pre-releases before their release,
// build metadata ignored) and the signature names that same version (updater.hpp).
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace quillmar::webview {

struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;  // dot-separated identifiers after "-"
};
// "1.2.3", "v1.2.3-rc.1+build.5"; none for anything else.
std::optional<Version> parse_version(std::string_view text);
// Semantic-version precedence.
std::strong_ordering compare_versions(const Version& a, const Version& b);

struct UpdateRelease {
    std::string version;  // as the feed wrote it
    std::optional<std::string> date;
    std::optional<std::string> notes;
    std::string url;
    std::string signature;  // the .minisig text, decoded from Base64
};

// Parses and checks a feed body. Errors begin "Update feed is invalid: ".
Result<UpdateRelease> parse_update_feed(std::string_view body);

// True for http(s) URLs the updater may fetch: https, or http to 127.0.0.0/8, ::1 or localhost.
bool is_allowed_update_url(std::string_view url);

}  // namespace quillmar::webview
