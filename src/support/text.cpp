#include "support/text.hpp"

#include <cstdint>
#include <cstring>

namespace quillmar::support {

bool is_white_space(char32_t cp) {
    switch (cp) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
        case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

namespace {

// Length of the valid sequence starting at i, or 0 when it is not valid.
std::size_t valid_seq_len(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n = s.size();
    if (c >= 0xC2 && c <= 0xDF) {
        return (i + 1 < n && (b(i + 1) & 0xC0) == 0x80) ? 2 : 0;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (i + 2 >= n) return 0;
        unsigned char c1 = b(i + 1);
        unsigned char lo = (c == 0xE0) ? 0xA0 : 0x80, hi = (c == 0xED) ? 0x9F : 0xBF;
        if (c1 < lo || c1 > hi || (b(i + 2) & 0xC0) != 0x80) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (i + 3 >= n) return 0;
        unsigned char c1 = b(i + 1);
        unsigned char lo = (c == 0xF0) ? 0x90 : 0x80, hi = (c == 0xF4) ? 0x8F : 0xBF;
        if (c1 < lo || c1 > hi || (b(i + 2) & 0xC0) != 0x80 || (b(i + 3) & 0xC0) != 0x80) return 0;
        return 4;
    }
    return 0;
}

// Length of the maximal subpart of an ill-formed sequence at i (>= 1), and whether the input
// ended inside a sequence that could still have been completed.
std::size_t bad_subpart_len(std::string_view s, std::size_t i, bool& truncated) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    truncated = false;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c >= 0xE0 && c <= 0xEF) { need = 2; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
    else if (c >= 0xF0 && c <= 0xF4) { need = 3; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
    else return 1;
    std::size_t k = 1;
    for (; k <= need; ++k) {
        if (i + k >= s.size()) { truncated = true; return k; }
        unsigned char ck = b(i + k);
        unsigned char l = (k == 1) ? lo : 0x80, h = (k == 1) ? hi : 0xBF;
        if (ck < l || ck > h) return k;
    }
    return k;  // not reached for an invalid sequence
}

}  // namespace

namespace {

// The end of the run of ASCII bytes from i, eight at a time: most text checked is ASCII.
std::size_t skip_ascii(std::string_view s, std::size_t i) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    for (std::uint64_t word; i + 8 <= s.size(); i += 8) {
        std::memcpy(&word, s.data() + i, 8);
        if (word & kHighBits) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

}  // namespace

std::optional<Utf8Error> check_utf8(std::string_view s) {
    std::size_t i = 0;
    while ((i = skip_ascii(s, i)) < s.size()) {
        std::size_t len = valid_seq_len(s, i);
        if (len == 0) {
            bool truncated = false;
            std::size_t bad = bad_subpart_len(s, i, truncated);
            Utf8Error e;
            e.valid_up_to = i;
            if (!truncated) e.error_len = bad;
            return e;
        }
        i += len;
    }
    return std::nullopt;
}

std::string utf8_error_text(const Utf8Error& e) {
    if (e.error_len) {
        return "invalid utf-8 sequence of " + std::to_string(*e.error_len) + " bytes from index " +
               std::to_string(e.valid_up_to);
    }
    return "incomplete utf-8 byte sequence from index " + std::to_string(e.valid_up_to);
}

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = valid_seq_len(s, i);
        if (len) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            bool truncated = false;
            std::size_t bad = bad_subpart_len(s, i, truncated);
            out.append("\xEF\xBF\xBD");
            i += bad;
        }
    }
    return out;
}

char32_t decode_utf8_at(std::string_view s, std::size_t& pos) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    std::size_t len = valid_seq_len(s, pos);
    if (len == 0) { ++pos; return 0xFFFD; }
    char32_t cp;
    if (len == 1) cp = c;
    else if (len == 2) cp = c & 0x1F;
    else if (len == 3) cp = c & 0x0F;
    else cp = c & 0x07;
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
    pos += len;
    return cp;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) out.push_back(static_cast<char>(cp));
    else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string_view trim_white_space(std::string_view text) {
    // Forward: skip leading White_Space.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t p = start;
        if (valid_seq_len(text, p) == 0) break;
        char32_t cp = decode_utf8_at(text, p);
        if (!is_white_space(cp)) break;
        start = p;
    }
    // Backward, from the end: only the trailing characters are read, however long the text. A
    // character ends at `end` when a valid sequence of its length begins there (a lead byte is
    // never inside another sequence, so a scan from the front would find the same character);
    // anything else there is a byte of invalid input, which is kept.
    std::size_t end = text.size();
    while (end > start) {
        std::size_t at = end;
        bool found = false;
        for (std::size_t len = 1; len <= 4 && len <= end - start && !found; ++len) {
            at = end - len;
            found = valid_seq_len(text, at) == len;
        }
        if (!found) break;
        std::size_t p = at;
        if (!is_white_space(decode_utf8_at(text, p))) break;
        end = at;
    }
    return text.substr(start, end - start);
}

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

std::vector<std::string_view> split_at(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t end = text.find(separator); end != std::string_view::npos; end = text.find(separator, start)) {
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    const auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    // A character is at most four bytes: step back over at most three continuation bytes. A
    // longer run is stray bytes of invalid input, which have no character to keep whole.
    std::size_t cut = max_bytes;
    for (int steps = 0; steps < 3 && cut > 0 && continuation(cut); ++steps) --cut;
    if (continuation(cut)) cut = max_bytes;
    return text.substr(0, cut);
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool contains(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

}  // namespace quillmar::support
