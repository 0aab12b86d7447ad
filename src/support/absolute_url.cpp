/*
 * Applies the failure rules of the WHATWG URL parser to a text and hands back its lower-cased
 * scheme. absolute_url_scheme cleans the input, reads the scheme up to the colon and picks the way
 * for the rest: the file rules, the authority of a special scheme, or the authority after "//" of
 * another scheme. Both authority and file handling cut out the host and pass it to parse_host,
 * which tells IPv6 literals, opaque hosts and domains apart. The helpers share no state, and no
 * parsed address or port leaves them.
 */
#include "support/absolute_url.hpp"
#include "support/url.hpp"

#include <unicode/idna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "support/url_standard.hpp"

namespace quillmar::support {

namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c) {
    if (is_ascii_digit(c)) return c - '0';
    return (c | 0x20) - 'a' + 10;
}
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool is_forbidden_host_char(char c) {
    switch (c) {
        case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
        case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
            return true;
        default:
            return false;
    }
}

bool is_forbidden_domain_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return is_forbidden_host_char(c) || u <= 0x1f || c == '%' || u == 0x7f;
}

bool parse_ipv6(std::string_view in) {
    std::array<std::uint16_t, 8> address{};
    int piece = 0;
    int compress = -1;
    std::size_t p = 0;
    // Reads past the end give NUL, which is neither a hex digit nor a colon, so a look-ahead such
    // as at(p + 1) needs no bounds check.
    auto at = [&](std::size_t i) -> char { return i < in.size() ? in[i] : '\0'; };
    auto eof = [&] { return p >= in.size(); };
    if (at(p) == ':') {
        if (at(p + 1) != ':') return false;
        p += 2;
        // The "::" takes up a piece itself, so at most seven more fit beside it. A compress other
        // than -1 records that one was seen.
        ++piece;
        compress = piece;
    }
    while (!eof()) {
        // Also keeps the writes to address in bounds: a ninth piece ends here before it could be
        // stored at index 8.
        if (piece == 8) return false;
        if (at(p) == ':') {
            if (compress != -1) return false;
            ++p;
            ++piece;
            compress = piece;
            continue;
        }
        unsigned value = 0;
        int length = 0;
        while (length < 4 && !eof() && is_ascii_hex(at(p))) {
            value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
            ++p;
            ++length;
        }
        if (!eof() && at(p) == '.') {
            if (length == 0) return false;
            p -= static_cast<std::size_t>(length);
            // The IPv4 tail needs two pieces, so it can start at piece 6 at the latest.
            if (piece > 6) return false;
            int numbers_seen = 0;
            while (!eof()) {
                int ipv4_piece = -1;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4) ++p;
                    else return false;
                }
                if (eof() || !is_ascii_digit(at(p))) return false;
                while (!eof() && is_ascii_digit(at(p))) {
                    int n = at(p) - '0';
                    // With -1 standing for no digit yet, a digit after 0 means a leading zero and
                    // fails: "0" passes, "01" does not.
                    if (ipv4_piece == -1) ipv4_piece = n;
                    else if (ipv4_piece == 0) return false;
                    else ipv4_piece = ipv4_piece * 10 + n;
                    if (ipv4_piece > 255) return false;
                    ++p;
                }
                address[static_cast<std::size_t>(piece)] =
                    static_cast<std::uint16_t>(address[static_cast<std::size_t>(piece)] * 0x100 + ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return false;
            break;
        }
        // A single colon must be followed by something: "1:" fails, while "1::" leaves its second
        // colon for the compression branch at the top of the loop.
        if (!eof() && at(p) == ':') {
            ++p;
            if (eof()) return false;
        } else if (!eof()) {
            return false;
        }
        address[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress == -1 && piece != 8) return false;
    return true;
}

// One IPv4 part: decimal, octal with a leading 0, or hexadecimal after "0x".
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int radix = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        radix = 16;
    } else if (s.size() >= 2 && s[0] == '0') {
        s.remove_prefix(1);
        radix = 8;
    }
    // Only a bare "0x" gets here empty, and it counts as 0.
    if (s.empty()) return 0;
    std::uint64_t v = 0;
    for (char c : s) {
        int d;
        if (radix == 16 && is_ascii_hex(c)) d = hex_value(c);
        else if (is_ascii_digit(c) && c - '0' < radix) d = c - '0';
        else return std::nullopt;
        v = v * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
        if (v > 0xFFFFFFFFull * 16) v = 0xFFFFFFFFull * 16;  // saturate: already out of range
    }
    return v;
}

// Returns at least one part, so callers may use back() even for an empty text; "1.2." gives "1",
// "2" and an empty part.
std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = s.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, dot - start));
        start = dot + 1;
    }
}

// Decides whether a domain has to be read as IPv4, ignoring one trailing dot. A last part of
// digits counts even when it is no valid number: "1.09" is taken for an address and then fails in
// parse_ipv4, since 9 is no octal digit.
bool ends_in_number(std::string_view s) {
    std::vector<std::string_view> parts = split_dots(s);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    std::string_view last = parts.back();
    if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
    return parse_ipv4_number(last).has_value();
}

bool parse_ipv4(std::string_view s) {
    std::vector<std::string_view> parts = split_dots(s);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return false;
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        std::optional<std::uint64_t> n = parse_ipv4_number(part);
        if (!n) return false;
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return false;
    }
    // The last number fills the bytes that the earlier ones leave: with three parts it has two
    // bytes, so "1.2.65535" passes and "1.2.65536" does not.
    std::uint64_t limit = 1;
    for (std::size_t i = 0; i < 5 - numbers.size(); ++i) limit *= 256;
    return numbers.back() < limit;
}

// UTS #46 ToASCII as the URL Standard calls it: CheckHyphens and VerifyDnsLength off.
std::optional<std::string> valid_domain_ascii(const std::string& domain) {
    std::optional<DomainAscii> r = domain_to_ascii(domain);
    if (!r) return std::nullopt;
    constexpr std::uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                       UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                       UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    if ((r->errors & ~kIgnored) != 0) return std::nullopt;
    // Empty labels are among the ignored errors, so a domain that maps to nothing has to be caught
    // here.
    if (r->ascii.empty()) return std::nullopt;
    return std::move(r->ascii);
}

bool parse_host(std::string_view input, bool special) {
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return false;
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    // For a scheme that is not special the host is only scanned for forbidden characters, without
    // decoding, and an empty one passes.
    if (!special) return std::none_of(input.begin(), input.end(), is_forbidden_host_char);
    std::optional<std::string> ascii = valid_domain_ascii(percent_decode(input));
    if (!ascii) return false;
    // Tested after decoding, so "a%2Fb" is refused for the slash it contains.
    if (std::any_of(ascii->begin(), ascii->end(), is_forbidden_domain_char)) return false;
    if (ends_in_number(*ascii)) return parse_ipv4(*ascii);
    return true;
}

// The authority after "//": optional credentials, then host and port, up to the path.
bool parse_authority(std::string_view rest, bool special) {
    std::size_t end = 0;
    while (end < rest.size()) {
        char c = rest[end];
        if (c == '/' || c == '?' || c == '#' || (special && c == '\\')) break;
        ++end;
    }
    std::string_view auth = rest.substr(0, end);
    std::size_t at = auth.rfind('@');
    std::string_view host_port = at == std::string_view::npos ? auth : auth.substr(at + 1);
    if (at != std::string_view::npos && host_port.empty()) return false;

    // Colons within an IPv6 literal do not start a port: "[::1]:8080" splits into "[::1]" and
    // "8080".
    bool in_brackets = false;
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < host_port.size(); ++i) {
        char c = host_port[i];
        if (c == ':' && !in_brackets) {
            colon = i;
            break;
        }
        if (c == '[') in_brackets = true;
        if (c == ']') in_brackets = false;
    }
    std::string_view host = host_port.substr(0, colon);
    if (colon != std::string_view::npos) {
        if (host.empty()) return false;
        std::string_view port = host_port.substr(colon + 1);
        if (!std::all_of(port.begin(), port.end(), is_ascii_digit)) return false;
        std::uint64_t v = 0;
        for (char c : port) {
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
            // Tested at each digit, so a long run of digits fails before v can overflow.
            if (v > 65535) return false;
        }
    } else if (special && host.empty()) {
        return false;
    }
    return parse_host(host, special);
}

bool parse_file_rest(std::string_view rest) {
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    if (rest.size() < 2 || !slash(rest[0]) || !slash(rest[1])) return true;  // a path: no failure
    std::string_view r = rest.substr(2);
    std::size_t end = 0;
    while (end < r.size() && r[end] != '/' && r[end] != '\\' && r[end] != '?' && r[end] != '#') ++end;
    std::string_view host = r.substr(0, end);
    if (host.size() == 2 && is_ascii_alpha(host[0]) && (host[1] == ':' || host[1] == '|')) return true;
    if (host.empty()) return true;
    return parse_host(host, true);
}

}  // namespace

std::optional<std::string> absolute_url_scheme(std::string_view input) {
    const std::string s = cleaned_url_input(input);

    if (s.empty() || !is_ascii_alpha(s[0])) return std::nullopt;
    std::size_t i = 0;
    std::string scheme;
    while (i < s.size() && (is_ascii_alpha(s[i]) || is_ascii_digit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.')) {
        scheme.push_back(lower(s[i]));
        ++i;
    }
    if (i >= s.size() || s[i] != ':') return std::nullopt;
    std::string_view rest = std::string_view(s).substr(i + 1);

    bool ok = true;
    // Tested before is_special_scheme because "file" permits an empty host, which parse_authority
    // refuses for special schemes.
    if (scheme == "file") {
        ok = parse_file_rest(rest);
    } else if (is_special_scheme(scheme)) {
        while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
        ok = parse_authority(rest, true);
    } else if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
        ok = parse_authority(rest.substr(2), false);
    }
    // Anything else is a path or an opaque path, which never fails to parse.
    if (!ok) return std::nullopt;
    return scheme;
}

}  // namespace quillmar::support
