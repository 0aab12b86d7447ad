// Redaction: no JSON Web Token is left in a redacted text (by the token's pattern, checked here
// independently of the regex engine), texts stay within their limit and valid UTF-8 stays
// valid, nothing is left that the export's check would refuse, and in redacted JSON every
// sensitive member holds the marker.
#include <unicode/uchar.h>

#include <algorithm>

#include "diagnostics/redact/redact.hpp"
#include "fuzz_check.hpp"
#include "support/json.hpp"
#include "support/text.hpp"

using namespace quillmar;

namespace {

bool b64url(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A word character in the Unicode sense (letters, numbers, "_"); bytes that are not UTF-8 are not.
bool word_at(std::string_view s, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (pos + len > s.size() || !support::is_valid_utf8(s.substr(pos, len))) return false;
    std::size_t p = pos;
    const char32_t cp = support::decode_utf8_at(s, p);
    if (cp == '_') return true;
    const auto t = u_charType(static_cast<UChar32>(cp));
    return (t >= U_UPPERCASE_LETTER && t <= U_OTHER_LETTER) || t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER ||
           t == U_OTHER_NUMBER;
}

// Whether the character that ends just before `pos` is a word character.
bool word_before(std::string_view s, std::size_t pos) {
    if (pos == 0) return false;
    std::size_t start = pos - 1;
    while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t p = start;
    if (!support::is_valid_utf8(s.substr(start, pos - start))) return false;
    (void)support::decode_utf8_at(s, p);
    return p == pos && word_at(s, start);
}

std::size_t run(std::string_view s, std::size_t from) {
    std::size_t n = 0;
    while (from + n < s.size() && b64url(s[from + n])) ++n;
    return n;
}

// A match of "\beyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b" somewhere in `s`. With
// `cut`, the text continues past its end with a word character (a shortened text).
bool has_jwt(std::string_view s, bool cut) {
    for (std::size_t i = s.find("eyJ"); i != std::string_view::npos; i = s.find("eyJ", i + 1)) {
        if (word_before(s, i)) continue;
        std::size_t p = i + 3;
        const std::size_t a = run(s, p);
        if (a < 10 || p + a >= s.size() || s[p + a] != '.') continue;
        p += a + 1;
        const std::size_t b = run(s, p);
        if (b == 0 || p + b >= s.size() || s[p + b] != '.') continue;
        p += b + 1;
        const std::size_t c = run(s, p);
        for (std::size_t k = 1; k <= c; ++k) {
            const bool prev = s[p + k - 1] != '-';
            const std::size_t next = p + k;
            const bool after = next < s.size() ? word_at(s, next) : cut;
            if (prev != after) return true;
        }
    }
    return false;
}

void check_text(std::string_view in, const std::string& out) {
    QM_FUZZ_CHECK(out.size() <= diagnostics::kRedactMaxTextBytes + 3);
    const bool cut = out.size() > diagnostics::kRedactMaxTextBytes;
    if (cut) QM_FUZZ_CHECK(out.ends_with("\xE2\x80\xA6"));
    QM_FUZZ_CHECK(!has_jwt(cut ? std::string_view(out).substr(0, out.size() - 3) : std::string_view(out), cut));
    if (support::is_valid_utf8(in)) QM_FUZZ_CHECK(support::is_valid_utf8(out));
}

void check_json(const Json& in, const Json& out, unsigned depth) {
    if (depth >= diagnostics::kRedactMaxDepth) {
        QM_FUZZ_CHECK(out == diagnostics::kMaxDepthMarker);
        return;
    }
    if (in.is_string()) {
        QM_FUZZ_CHECK(out.is_string());
        check_text(in.get_ref<const std::string&>(), out.get<std::string>());
    } else if (in.is_array()) {
        QM_FUZZ_CHECK(out.is_array() && out.size() == in.size());
        for (std::size_t i = 0; i < in.size(); ++i) check_json(in[i], out[i], depth + 1);
    } else if (in.is_object()) {
        QM_FUZZ_CHECK(out.is_object() && out.size() == in.size());
        for (const auto& [name, value] : in.items()) {
            QM_FUZZ_CHECK(out.contains(name));
            if (diagnostics::is_sensitive_member_name(name)) QM_FUZZ_CHECK(out.at(name) == diagnostics::kRedacted);
            else check_json(value, out.at(name), depth + 1);
        }
    } else {
        QM_FUZZ_CHECK(out == in);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in = fuzz::text(data, size);
    const std::string out = diagnostics::redact_text(in);
    check_text(in, out);
    if (in.size() <= diagnostics::kRedactMaxTextBytes && out.size() <= diagnostics::kRedactMaxTextBytes) {
        QM_FUZZ_CHECK(diagnostics::redact_text(out) == out);  // nothing left to find
    }
    // What the writer keeps, cut or not, the export's check lets through; a stack keeps its lines.
    QM_FUZZ_CHECK(!diagnostics::redactable_part(out));
    const std::string lines = diagnostics::redact_lines(in);
    QM_FUZZ_CHECK(std::count(lines.begin(), lines.end(), '\n') == std::count(in.begin(), in.end(), '\n'));
    if (auto j = support::parse_json_bounded(in)) check_json(*j, diagnostics::redact_json(*j), 0);
    return 0;
}
