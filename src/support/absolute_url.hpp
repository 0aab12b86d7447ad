#pragma once
// Whether a text parses as an absolute URL by the WHATWG URL Standard's basic parser (no base
// URL), and its scheme. Only the parse's success and the scheme are computed, not the parsed
// URL: validation errors that the standard does not treat as failures are accepted.
//
// Kept apart from parse_url (url.hpp) because this check covers the whole standard for any
// scheme (launch URIs of every store), while parse_url builds parts for the subset the shell
// reads; parse_url asks this check first, so both accept the same texts.
//
//   absolute_url_scheme("STEAM://rungameid/570") == "steam"
//   absolute_url_scheme("rungameid/570")         == std::nullopt   // no scheme
//   absolute_url_scheme("http://")               == std::nullopt   // a special URL needs a host
#include <optional>
#include <string>
#include <string_view>

namespace quillmar::support {

// The lower-cased scheme when `input` (UTF-8) is an absolute URL; none when parsing fails.
std::optional<std::string> absolute_url_scheme(std::string_view input);

}  // namespace quillmar::support
