#pragma once
// A parsed absolute URL, after the WHATWG URL Standard (the subset the shell reads: scheme,
// host, port, path, query, fragment and the serialisation), and the standard's
// application/x-www-form-urlencoded parser.
//
//   Result<Url> u = parse_url(" HTTP://LocalHost:3001/a/../auth/callback?code=1#x ");
//   u->host == "localhost"; u->port == 3001; u->path == "/auth/callback";
//   u->serialize() == "http://localhost:3001/auth/callback?code=1#x"
//   form_urldecode("a=1+2&b=%C3%A9&c") == FormPairs{{"a", "1 2"}, {"b", "é"}, {"c", ""}}
//
// Validity is decided by absolute_url_scheme (absolute_url.hpp), so both agree on what parses
// (tests/support/url_agreement_test.cpp and fuzz/url_fuzz.cpp check it); this file only builds
// the parts. libcurl's parser (platform::http_url_target) answers another question, where the
// HTTP client will connect, and follows RFC 3986 rather than the browser the pages run in.
// Hosts of the special schemes are lower-cased (non-ASCII ones go through IDNA); numeric IPv4
// forms other than dotted decimal are kept as written, IPv6 addresses as written in brackets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/url_form.hpp"

namespace quillmar::support {

struct Url {
    std::string scheme;  // lower-case, without ":"
    std::string username;
    std::string password;
    std::optional<std::string> host;  // none for a URL without authority ("mailto:x")
    std::optional<std::uint16_t> port;  // explicit and not the scheme's default
    std::string path;                   // "/..." for special schemes; opaque otherwise
    bool opaque_path = false;
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"

    // The explicit port, else the scheme's default port (none for schemes without one).
    std::optional<std::uint16_t> port_or_known_default() const;
    std::string serialize() const;
};

// 80 for http and ws, 443 for https and wss, 21 for ftp; none otherwise.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Parses an absolute URL (no base). The error is a short reason ("relative URL without a base",
// "empty host", "invalid URL").
Result<Url> parse_url(std::string_view input);

// "%XX" escapes decoded to their bytes; anything else, a lone "%" included, kept as it is.
std::string percent_decode(std::string_view s);

// Pairs split at "&", name and value at the first "=", "+" read as space, percent escapes
// decoded, bytes that are not UTF-8 replaced by U+FFFD. Empty sequences are skipped.
FormPairs form_urldecode(std::string_view input);

}  // namespace quillmar::support
