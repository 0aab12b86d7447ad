// The .reg text format of Wine's hives: escaped strings, typed value data, key header lines.
#include "platform/linux/reg_text.hpp"

#include <cstdint>
#include <optional>

#include "support/normalize_exe_path.hpp"
#include "support/text.hpp"

namespace quillmar::platform {

bool RegLines::next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    return true;
}

namespace {

void append_utf16le(std::string& out, char32_t cp) {
    auto unit = [&](char16_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    if (cp >= 0x10000) {
        cp -= 0x10000;
        unit(static_cast<char16_t>(0xD800 + (cp >> 10)));
        unit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        unit(static_cast<char16_t>(cp));
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex digits as a number ("" is 0; more than eight digits keep the low 32 bits). None when any
// character is not a hex digit.
std::optional<std::uint32_t> hex_number(std::string_view digits) {
    std::uint32_t n = 0;
    for (char c : digits) {
        if (hex_digit(c) < 0) return std::nullopt;
        n = n * 16 + static_cast<std::uint32_t>(hex_digit(c));
    }
    return n;
}

// One code point of the file at `pos`; bytes that are not UTF-8 become U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
    const std::size_t start = pos;
    std::size_t len = 1;
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b >= 0xF0) len = 4;
    else if (b >= 0xE0) len = 3;
    else if (b >= 0xC0) len = 2;
    if (len > 1 && start + len <= s.size() && support::is_valid_utf8(s.substr(start, len))) {
        return support::decode_utf8_at(s, pos);
    }
    ++pos;
    return b < 0x80 ? static_cast<char32_t>(b) : U'\uFFFD';
}

// A quoted string as Wine escapes it, from just after the opening quote to the unescaped
// `end` character; `pos` ends after that character. None when the line ends first.
std::optional<std::u32string> parse_escaped(std::string_view s, std::size_t& pos, char end) {
    std::u32string out;
    while (pos < s.size()) {
        char c = s[pos];
        if (c == end) {
            ++pos;
            return out;
        }
        if (c != '\\') {
            out.push_back(next_code_point(s, pos));
            continue;
        }
        if (++pos >= s.size()) return std::nullopt;
        c = s[pos++];
        switch (c) {
            case 'a': out.push_back(U'\a'); break;
            case 'b': out.push_back(U'\b'); break;
            case 'e': out.push_back(U'\x1b'); break;
            case 'f': out.push_back(U'\f'); break;
            case 'n': out.push_back(U'\n'); break;
            case 'r': out.push_back(U'\r'); break;
            case 't': out.push_back(U'\t'); break;
            case 'v': out.push_back(U'\v'); break;
            case 'x': {
                char32_t v = 0;
                int n = 0;
                while (n < 4 && pos < s.size() && hex_digit(s[pos]) >= 0) v = v * 16 + hex_digit(s[pos++]), ++n;
                if (n == 0) return std::nullopt;
                out.push_back(v);
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    char32_t v = static_cast<char32_t>(c - '0');
                    for (int n = 1; n < 3 && pos < s.size() && s[pos] >= '0' && s[pos] <= '7'; ++n) {
                        v = v * 8 + static_cast<char32_t>(s[pos++] - '0');
                    }
                    out.push_back(v);
                } else {
                    --pos;
                    out.push_back(next_code_point(s, pos));
                }
        }
    }
    return std::nullopt;
}

std::string to_utf8(const std::u32string& cps) {
    std::string out;
    for (char32_t cp : cps) support::append_utf8(out, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? U'\uFFFD' : cp);
    return out;
}

std::string to_utf16le_with_nul(const std::u32string& cps) {
    std::string out;
    for (char32_t cp : cps) append_utf16le(out, cp);
    append_utf16le(out, 0);
    return out;
}

// "aa,bb,cc" (already joined across continuation lines).
std::optional<std::string> parse_hex_bytes(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    auto skip_blank = [&] { while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i; };
    skip_blank();
    while (i < s.size()) {
        if (hex_digit(s[i]) < 0) return std::nullopt;
        int v = hex_digit(s[i++]);
        if (i < s.size() && hex_digit(s[i]) >= 0) v = v * 16 + hex_digit(s[i++]);
        out.push_back(static_cast<char>(v));
        skip_blank();
        if (i < s.size()) {
            if (s[i] != ',') return std::nullopt;
            ++i;
            skip_blank();
        }
    }
    return out;
}

// The data after "=": its type and raw bytes. None for a form this reader does not know.
std::optional<RegistryValue> parse_data(std::string_view s) {
    RegistryValue v;
    std::size_t pos = 0;
    if (support::starts_with(s, "\"")) {
        pos = 1;
        auto str = parse_escaped(s, pos, '"');
        if (!str) return std::nullopt;
        v.type = kRegSz;
        v.data = to_utf16le_with_nul(*str);
        return v;
    }
    if (support::starts_with(s, "str(")) {
        const std::size_t close = s.find("):\"");
        if (close == std::string_view::npos) return std::nullopt;
        auto type = hex_number(s.substr(4, close - 4));
        if (!type) return std::nullopt;
        pos = close + 3;
        auto str = parse_escaped(s, pos, '"');
        if (!str) return std::nullopt;
        v.type = *type;
        v.data = to_utf16le_with_nul(*str);
        return v;
    }
    if (support::starts_with(s, "dword:")) {
        std::string_view digits = support::trim_white_space(s.substr(6));
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        auto n = hex_number(digits);
        if (!n) return std::nullopt;
        v.type = kRegDword;
        for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<char>((*n >> (8 * i)) & 0xFF));
        return v;
    }
    if (support::starts_with(s, "hex:")) {
        auto bytes = parse_hex_bytes(s.substr(4));
        if (!bytes) return std::nullopt;
        v.type = kRegBinary;
        v.data = std::move(*bytes);
        return v;
    }
    if (support::starts_with(s, "hex(")) {
        const std::size_t close = s.find("):");
        if (close == std::string_view::npos || close == 4) return std::nullopt;
        auto type = hex_number(s.substr(4, close - 4));
        if (!type) return std::nullopt;
        auto bytes = parse_hex_bytes(s.substr(close + 2));
        if (!bytes) return std::nullopt;
        v.type = *type;
        v.data = std::move(*bytes);
        return v;
    }
    return std::nullopt;
}

// The lower-cased path of a key header ("[Software\\\\Valve] 1700000000") written in ASCII with no
// escape but the doubled "\\", as nearly every header is, put in `out`; false for any other
// header. Gives what reg_lower_path(to_utf8(parse_escaped(...))) gives.
bool plain_header_path(std::string_view line, std::string& out) {
    out.clear();
    bool separator = false;  // one is due before the next name character
    for (std::size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ']') return true;
        if (static_cast<unsigned char>(c) >= 0x80) return false;
        if (c == '\\') {
            if (i + 1 >= line.size() || line[i + 1] != '\\') return false;
            ++i;
            separator = !out.empty();
            continue;
        }
        if (separator) out += '\\';
        separator = false;
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return false;  // no "]": the full reading says why
}

}  // namespace

std::string reg_lower_path(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            if (!out.empty()) out += '\\';
            out += support::lower_case_full(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

void decode_reg_values(std::string_view body, RegistryKey& key) {
    RegLines lines(body);
    std::string_view line;
    while (lines.next(line)) {
        if (line.empty() || (line[0] != '"' && line[0] != '@')) continue;
        std::string name;
        std::size_t pos = 1;
        if (line[0] == '"') {
            auto n = parse_escaped(line, pos, '"');
            if (!n) continue;
            name = to_utf8(*n);
        }
        if (pos >= line.size() || line[pos] != '=') continue;
        std::string data(line.substr(pos + 1));
        // Binary data runs over several lines, each but the last ending in "\".
        if (support::starts_with(data, "hex")) {
            std::string_view next;
            while (!data.empty() && data.back() == '\\' && lines.next(next)) {
                data.pop_back();
                data += support::trim_white_space(next);
            }
            if (!data.empty() && data.back() == '\\') data.pop_back();
        }
        auto value = parse_data(data);
        if (!value) continue;  // a value this reader cannot decode is skipped, the rest still read
        value->name = std::move(name);
        key.values.push_back(std::move(*value));
    }
}

// The lower-cased path a key header line ("[" ...) names, in `out`; false when it names none.
bool reg_header_path(std::string_view line, std::string& out) {
    if (plain_header_path(line, out)) return true;
    std::size_t pos = 1;
    auto name = parse_escaped(line, pos, ']');
    if (!name) return false;
    out = reg_lower_path(to_utf8(*name));
    return true;
}

}  // namespace quillmar::platform
