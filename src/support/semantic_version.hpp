#pragma once
// Semantic versions (semver.org 2.0.0) read from text: the one reader that the configured
// package version (manifest) and the update feed (webview) share.
//
//   parse_semantic_version("2.0.0-rc.1+abc") == SemanticVersion{2, 0, 0, "rc.1", "abc"}
//   parse_semantic_version("1.01.0")         == std::nullopt   // a numeric part with a leading zero
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar::support {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // after "-", empty when none
    std::string build;  // after "+", empty when none
    bool operator==(const SemanticVersion&) const = default;
};

// "1.1.0", "2.0.0-rc.1+abc"; none for anything else (leading zeros, missing parts, ...).
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace quillmar::support
