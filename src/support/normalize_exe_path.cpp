/*
 * Brings differently written paths to one comparable spelling by text changes alone; the file
 * system is not consulted, so "." and ".." parts stay as they are.
 */
#include "support/normalize_exe_path.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "support/text.hpp"

namespace quillmar::support {

std::string strip_verbatim_prefix(std::string_view path) {
    std::string_view t = support::trim_white_space(path);
    constexpr std::string_view kVerbatim = "\\\\?\\";
    constexpr std::string_view kUnc = "UNC\\";
    if (!support::starts_with(t, kVerbatim)) return std::string(t);
    std::string_view rest = t.substr(kVerbatim.size());
    if (support::starts_with(rest, kUnc)) return "\\\\" + std::string(rest.substr(kUnc.size()));
    return std::string(rest);
}

std::string lower_case_full(std::string_view text) {
    // ASCII lowers to ASCII under the root locale: skip ICU for the common case.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return support::ascii_lower(text);
    }
    // Invalid UTF-8 becomes U+FFFD in this conversion, so different broken inputs can end up
    // equal.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string normalize_exe_path(std::string_view path) {
    std::string s = strip_verbatim_prefix(path);
    // The swap follows the prefix removal, so a verbatim prefix is recognised only when written
    // with backslashes.
    std::replace(s.begin(), s.end(), '/', '\\');
    return lower_case_full(s);
}

}  // namespace quillmar::support
