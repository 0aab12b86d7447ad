#pragma once
// Text helpers shared by every module.
//
//   trim_white_space("\u00a0 id \u3000") == "id"   // Unicode White_Space, not isspace
//   is_valid_utf8(bytes); utf8_lossy(bytes);        // U+FFFD for each maximal bad subpart
//   split_at("a;;b", ';') == {"a", "", "b"}
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::support {

// True for the 25 code points with the Unicode White_Space property.
bool is_white_space(char32_t cp);
// Removes White_Space code points at both ends. Invalid UTF-8 is never trimmed into.
std::string_view trim_white_space(std::string_view text);
std::string trimmed(std::string_view text);
// The pieces between the separators, empty ones kept: one more than there are separators.
std::vector<std::string_view> split_at(std::string_view text, char separator);

struct Utf8Error {
    std::size_t valid_up_to = 0;           // index of the first byte of the bad sequence
    std::optional<std::size_t> error_len;  // bytes of the bad sequence; none when the input ends inside it
};

// Validates UTF-8 as the standard defines it (no overlongs, no surrogates, <= U+10FFFF).
std::optional<Utf8Error> check_utf8(std::string_view bytes);
inline bool is_valid_utf8(std::string_view bytes) { return !check_utf8(bytes).has_value(); }
// "invalid utf-8 sequence of K bytes from index I" / "incomplete utf-8 byte sequence from index I".
std::string utf8_error_text(const Utf8Error& e);
// Replaces each maximal invalid subpart with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Decodes one code point at `pos` (valid UTF-8 assumed); advances pos.
char32_t decode_utf8_at(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);

// Longest prefix of `text` of at most `max_bytes` that ends on a character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// ASCII-only case folding (A-Z to a-z).
std::string ascii_lower(std::string_view text);
bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view needle);

}  // namespace quillmar::support
