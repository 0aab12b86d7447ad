/*
 * Builds the parts of an absolute URL from text and writes them back out, and decodes form data.
 * The scheme check decides first whether the input is acceptable; after that the parser peels off
 * fragment, query, authority and path in that order, percent-encoding each piece with the set of
 * characters its place forbids. Special schemes take their own route for slashes, hosts and empty
 * paths. Parsed pieces are stored already encoded, so serialising only joins them with their
 * markers.
 */
#include "support/url.hpp"

#include <vector>

#include "support/absolute_url.hpp"
#include "support/text.hpp"
#include "support/url_standard.hpp"

namespace quillmar::support {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that is_hex accepted. Setting bit 0x20 folds upper case to lower, so F
// becomes f and gives 5 + 10 = 15.
int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

enum class Set { c0, fragment, query, special_query, path, userinfo };

// The sets from fragment on share the tests above their own return, so the order of the lines
// matters: path, for example, also takes in the hash that query escapes. The percent sign is in no
// set, so an existing %20 is kept and not encoded twice.
bool in_set(unsigned char c, Set set) {
    if (c < 0x20 || c > 0x7E) return true;
    if (set == Set::c0) return false;
    if (c == ' ' || c == '"' || c == '<' || c == '>') return true;
    if (set == Set::fragment) return c == '`';
    if (c == '#') return true;
    if (set == Set::query) return false;
    if (set == Set::special_query) return c == '\'';
    if (c == '?' || c == '`' || c == '{' || c == '}' || c == '^') return true;
    if (set == Set::path) return false;
    return c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '|';
}

std::string encode(std::string_view s, Set set) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (in_set(c, set)) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// The host of a special URL in its serialised form; the parse has already been validated.
std::string special_host(std::string_view raw) {
    // A bracketed address holds colons and hex digits only to be lower-cased; it skips
    // percent-decoding and IDNA.
    if (!raw.empty() && raw.front() == '[') return ascii_lower(raw);
    std::string decoded = percent_decode(raw);
    bool ascii = true;
    for (char c : decoded) {
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    }
    if (ascii) return ascii_lower(decoded);
    // Only a name with bytes outside ASCII needs IDNA; if that yields nothing, the lower-cased
    // decoded name is used.
    std::optional<DomainAscii> idna = domain_to_ascii(decoded);
    return idna ? std::move(idna->ascii) : ascii_lower(decoded);
}

bool is_single_dot(std::string_view s) { return s == "." || ascii_lower(s) == "%2e"; }
bool is_double_dot(std::string_view s) {
    const std::string l = ascii_lower(s);
    return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// A hierarchical path: segments split at "/" (and "\" for special schemes), "." and ".."
// resolved, each segment percent-encoded.
std::string parse_path(std::string_view in, bool special) {
    std::vector<std::string> segments;
    auto is_sep = [&](char c) { return c == '/' || (special && c == '\\'); };
    std::size_t i = 0;
    if (!in.empty() && is_sep(in[0])) i = 1;
    for (;;) {
        std::size_t end = i;
        while (end < in.size() && !is_sep(in[end])) ++end;
        const std::string_view seg = in.substr(i, end - i);
        const bool last = end >= in.size();
        // Dot segments are recognised before encoding, in their %2e spellings too. A ".." at the
        // root has nothing to pop and is dropped.
        if (is_double_dot(seg)) {
            if (!segments.empty()) segments.pop_back();
            // A final dot segment leaves an empty segment so that the path keeps its trailing
            // slash: /a/b/.. becomes /a/ and not /a.
            if (last) segments.emplace_back();
        } else if (is_single_dot(seg)) {
            if (last) segments.emplace_back();
        } else {
            segments.push_back(encode(seg, Set::path));
        }
        if (last) break;
        i = end + 1;
    }
    std::string out;
    for (const auto& s : segments) out += "/" + s;
    return out.empty() && special ? "/" : out;
}

}  // namespace

std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // An escape needs two characters after the percent sign, so %4 at the end is copied as it
        // is. Decoding is a single pass: %2541 gives %41, not A.
        if (s[i] == '%' && i + 2 < s.size() && is_hex(s[i + 1]) && is_hex(s[i + 2])) {
            out.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

std::optional<std::uint16_t> Url::port_or_known_default() const { return port ? port : default_port(scheme); }

std::string Url::serialize() const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out += "@";
        }
        out += *host;
        if (port) out += ":" + std::to_string(*port);
    } else if (!opaque_path && path.starts_with("//")) {
        // Without a host, a path such as //x would be read back as an authority. Writing a:/.//x
        // avoids that, and parsing drops the dot segment again.
        out += "/.";
    }
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

Result<Url> parse_url(std::string_view input) {
    // The string views below all point into this local copy, so whatever the result keeps must be
    // copied out of it, as encode and special_host do.
    const std::string s = cleaned_url_input(input);
    const std::size_t colon = s.find(':');
    std::optional<std::string> scheme = absolute_url_scheme(s);
    if (!scheme) {
        if (colon == std::string::npos) return err("relative URL without a base");
        const std::string_view after = std::string_view(s).substr(colon + 1);
        const std::string lower = ascii_lower(std::string_view(s).substr(0, colon));
        if (is_special_scheme(lower) && lower != "file") {
            std::string_view a = after;
            while (!a.empty() && (a.front() == '/' || a.front() == '\\')) a.remove_prefix(1);
            if (a.empty() || a.front() == '?' || a.front() == '#' || a.front() == '/') return err("empty host");
        }
        return err("invalid URL");
    }

    Url u;
    u.scheme = *scheme;
    const bool special = is_special_scheme(u.scheme);
    std::string_view rest = std::string_view(s).substr(u.scheme.size() + 1);

    // Fragment and query come off first: neither can hold the other's marker before it.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        u.fragment = encode(rest.substr(hash + 1), Set::fragment);
        rest = rest.substr(0, hash);
    }
    if (auto q = rest.find('?'); q != std::string_view::npos) {
        // The split is at the first question mark, and later ones stay in the query unescaped:
        // ?a?b gives a?b.
        u.query = encode(rest.substr(q + 1), special ? Set::special_query : Set::query);
        rest = rest.substr(0, q);
    }

    auto is_sep = [&](char c) { return c == '/' || (special && c == '\\'); };
    bool authority = false;
    if (special && u.scheme != "file") {
        while (!rest.empty() && is_sep(rest.front())) rest.remove_prefix(1);
        authority = true;
    } else if (rest.size() >= 2 && is_sep(rest[0]) && is_sep(rest[1])) {
        rest.remove_prefix(2);
        authority = true;
    }

    if (authority) {
        std::size_t end = 0;
        while (end < rest.size() && !is_sep(rest[end])) ++end;
        std::string_view auth = rest.substr(0, end);
        rest = rest.substr(end);
        // The last @ ends the credentials, so u@x@h has host h and username u%40x. The first colon
        // then separates name from password.
        if (auto at = auth.rfind('@'); at != std::string_view::npos) {
            std::string_view cred = auth.substr(0, at);
            auth = auth.substr(at + 1);
            const auto c = cred.find(':');
            u.username = encode(cred.substr(0, c), Set::userinfo);
            if (c != std::string_view::npos) u.password = encode(cred.substr(c + 1), Set::userinfo);
        }
        std::size_t port_colon = std::string_view::npos;
        bool brackets = false;
        for (std::size_t i = 0; i < auth.size(); ++i) {
            if (auth[i] == '[') brackets = true;
            if (auth[i] == ']') brackets = false;
            // Colons inside brackets belong to the address: in [::1]:3000 the port colon is at
            // index 5.
            if (auth[i] == ':' && !brackets) {
                port_colon = i;
                break;
            }
        }
        const std::string_view host = auth.substr(0, port_colon);
        if (port_colon != std::string_view::npos && port_colon + 1 < auth.size()) {
            // std::stoul throws on text without digits, so this conversion depends on the scheme
            // check having run first.
            unsigned long v = std::stoul(std::string(auth.substr(port_colon + 1)));  // digits, <= 65535
            const auto port = static_cast<std::uint16_t>(v);
            if (port != default_port(u.scheme)) u.port = port;
        }
        if (u.scheme == "file") {
            std::string h = special_host(host);
            u.host = h == "localhost" ? "" : h;
        } else {
            u.host = special ? special_host(host) : encode(host, Set::c0);
        }
        // parse_path turns empty input into a single slash, which suits special schemes; for the
        // others an empty path must stay empty, hence the test.
        u.path = (special || !rest.empty()) ? parse_path(rest, special) : "";
    } else if (u.scheme == "file") {
        u.host = "";
        u.path = parse_path(rest, true);
    } else if (!rest.empty() && rest.front() == '/') {
        u.path = parse_path(rest, false);
    } else {
        // With neither an authority nor a leading slash, as in mailto:x, the rest is one piece: no
        // segments are split and no dots resolved.
        u.opaque_path = true;
        u.path = encode(rest, Set::c0);
    }
    return u;
}

FormPairs form_urldecode(std::string_view input) {
    FormPairs out;
    for (const std::string_view seq : split_at(input, '&')) {
        if (seq.empty()) continue;
        // Only the first equals sign separates, so a=b=c has the value b=c; without one the whole
        // piece is the name.
        const std::size_t eq = seq.find('=');
        std::string name(seq.substr(0, eq));
        std::string value(eq == std::string_view::npos ? std::string_view() : seq.substr(eq + 1));
        for (auto* p : {&name, &value}) {
            for (char& c : *p) {
                // Plus signs must be replaced before the escapes are decoded, or the literal plus
                // written as %2B would also become a space: 1%2B2 gives 1+2.
                if (c == '+') c = ' ';
            }
            *p = utf8_lossy(percent_decode(*p));
        }
        out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

}  // namespace quillmar::support
