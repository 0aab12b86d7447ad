/*
 * Parses the entries text into rows in one forward pass, without building a tree. The reader keeps
 * one position that its methods move forward, and read_list, read_row and the object or array
 * reader call down to the string and number readers. The methods return false on failure, and by
 * then the first fault and its position are recorded; callers just pass the false up until read
 * turns it into an error text. Members with unknown names are still checked as JSON before they
 * are dropped.
 */
#include "offline_store/cached_library_row.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "support/text.hpp"

namespace quillmar::offline_store {

namespace {

// Limits the recursion of skip_value, so deeply nested input ends in an error and not in stack
// overflow.
constexpr int kMaxDepth = 128;
// The order matters: got[k] belongs to kFields[k], the array form of a row fills the same slots by
// position, and read_row moves them out by index.
constexpr std::array<std::string_view, 3> kFields = {"userGameId", "gameId", "dataJson"};
constexpr std::string_view kExpectedRow = "struct CachedLibraryRow";

// Keeps only an offset; line and column are worked out by text_of when an error is really
// reported.
struct Failure {
    std::string message;
    std::size_t pos;  // bytes consumed when the fault was seen
};

// A strict single-pass reader that knows where it is, so every error can name its line and
// column (a parsed tree no longer knows where its values stood).
class EntriesReader {
public:
    explicit EntriesReader(std::string_view s) : s_(s) {}

    // Meant for one call per reader, since the position is not set back. A false from read_list
    // means failure_ is set, so it can be dereferenced.
    Result<std::vector<CachedLibraryRow>> read() {
        std::vector<CachedLibraryRow> rows;
        if (!read_list(rows)) return err(text_of(*failure_));
        skip_ws();
        if (i_ < s_.size()) {
            // The offending character is counted as consumed, as fail_here does, so the column
            // points at it.
            fail_at("trailing characters", i_ + 1);
            return err(text_of(*failure_));
        }
        return rows;
    }

private:
    std::string text_of(const Failure& f) const {
        std::size_t line = 1, line_start = 0;
        for (std::size_t k = 0; k < f.pos && k < s_.size(); ++k) {
            if (s_[k] == '\n') {
                ++line;
                line_start = k + 1;
            }
        }
        const std::size_t column = f.pos >= line_start ? f.pos - line_start : 0;
        return f.message + " at line " + std::to_string(line) + " column " + std::to_string(column);
    }

    bool fail_at(std::string message, std::size_t pos) {
        // The first fault wins, so a later call cannot replace its message or position.
        if (!failure_) failure_ = Failure{std::move(message), pos};
        return false;
    }
    // For faults seen after the text at fault was consumed, or at the end of the input, where
    // there is no next character to count.
    bool fail(std::string message) { return fail_at(std::move(message), i_); }
    // For a fault in the next, unread character: adding 1 makes the column point at it. Needs a
    // character to be there.
    bool fail_here(std::string message) { return fail_at(std::move(message), i_ + 1); }

    void skip_ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    bool at_end() const { return i_ >= s_.size(); }
    // Does not check the end; callers test at_end first.
    char peek() const { return s_[i_]; }

    bool read_list(std::vector<CachedLibraryRow>& rows) {
        skip_ws();
        if (at_end()) return fail("EOF while parsing a value");
        if (peek() != '[') {
            std::string what;
            // The wrong value is read in full first, so a syntax fault inside it is reported in
            // place of the type error, and the type error's position lies after the value.
            if (!describe_value(what)) return false;
            return fail("invalid type: " + what + ", expected a sequence");
        }
        ++i_;
        skip_ws();
        // An empty list must be caught before the loop, which demands a row at its start.
        if (!at_end() && peek() == ']') {
            ++i_;
            return true;
        }
        for (;;) {
            CachedLibraryRow row;
            if (!read_row(row)) return false;
            rows.push_back(std::move(row));
            skip_ws();
            if (at_end()) return fail("EOF while parsing a list");
            if (peek() == ']') {
                ++i_;
                return true;
            }
            if (peek() != ',') return fail_here("expected `,` or `]`");
            ++i_;
            skip_ws();
            // Without this test the loop would go on to read_row, and "]" would be reported as a
            // bad value.
            if (!at_end() && peek() == ']') return fail_here("trailing comma");
        }
    }

    bool read_row(CachedLibraryRow& row) {
        skip_ws();
        if (at_end()) return fail("EOF while parsing a value");
        std::array<std::optional<std::string>, 3> got;
        if (peek() == '{') {
            if (!read_row_object(got)) return false;
        } else if (peek() == '[') {
            if (!read_row_array(got)) return false;
        } else {
            std::string what;
            if (!describe_value(what)) return false;
            return fail("invalid type: " + what + ", expected " + std::string(kExpectedRow));
        }
        // Both readers return true only when all three slots are filled, so the optionals can be
        // dereferenced here.
        row.user_game_id = std::move(*got[0]);
        row.game_id = std::move(*got[1]);
        row.data_json = std::move(*got[2]);
        return true;
    }

    // Accepts only a string; null, numbers and objects are type errors. The value is decoded, so
    // dataJson arrives here as plain JSON text that is not itself parsed.
    bool read_field_text(std::optional<std::string>& out) {
        skip_ws();
        if (at_end()) return fail("EOF while parsing a value");
        if (peek() == '"') {
            std::string text;
            if (!read_string(text)) return false;
            out = std::move(text);
            return true;
        }
        std::string what;
        if (!describe_value(what)) return false;
        return fail("invalid type: " + what + ", expected a string");
    }

    bool read_row_object(std::array<std::optional<std::string>, 3>& got) {
        ++i_;  // '{'
        skip_ws();
        if (at_end()) return fail("EOF while parsing an object");
        if (peek() != '}') {
            for (;;) {
                skip_ws();
                if (at_end()) return fail("EOF while parsing an object");
                std::string key;
                if (!read_member_name(key)) return false;
                int field = -1;
                for (int k = 0; k < 3; ++k) {
                    if (key == kFields[k]) field = k;
                }
                if (field < 0) {
                    // The depth starts at 1 for the member's own value, whatever the depth of the
                    // row around it.
                    if (!skip_value(1)) return false;
                } else {
                    // Only the three known names may not repeat; an unknown name can occur twice.
                    // The fault is placed after the colon, before the second value is read.
                    if (got[field]) return fail("duplicate field `" + key + "`");
                    if (!read_field_text(got[field])) return false;
                }
                skip_ws();
                if (at_end()) return fail("EOF while parsing an object");
                if (peek() == '}') break;
                if (peek() != ',') return fail_here("expected `,` or `}`");
                ++i_;
                skip_ws();
                if (!at_end() && peek() == '}') return fail_here("trailing comma");
            }
        }
        ++i_;  // '}'
        // Runs after the closing brace is consumed, so the column is that of the brace:
        // [{"userGameId":"a"}] misses gameId at column 19. The first missing name in kFields order
        // is reported.
        for (int k = 0; k < 3; ++k) {
            if (!got[k]) return fail("missing field `" + std::string(kFields[k]) + "`");
        }
        return true;
    }

    bool read_row_array(std::array<std::optional<std::string>, 3>& got) {
        ++i_;  // '['
        std::size_t n = 0;
        skip_ws();
        if (!at_end() && peek() == ']') {
            ++i_;
        } else {
            for (;;) {
                // Reached after a third comma with something other than "]" behind it. It must
                // precede the read below, which would index past the end of got.
                if (n == 3) return fail("invalid length 4, expected fewer elements in array");
                if (!read_field_text(got[n])) return false;
                ++n;
                skip_ws();
                if (at_end()) return fail("EOF while parsing a list");
                if (peek() == ']') {
                    ++i_;
                    break;
                }
                if (peek() != ',') return fail_here("expected `,` or `]`");
                ++i_;
                skip_ws();
                if (!at_end() && peek() == ']') return fail_here("trailing comma");
            }
        }
        // Too few elements are noticed only once "]" is consumed: ["a","b"] gives length 2, and an
        // empty array gives length 0.
        if (n < 3) {
            return fail("invalid length " + std::to_string(n) + ", expected " + std::string(kExpectedRow) +
                        " with 3 elements");
        }
        return true;
    }

    // Reads one value and names its kind the way type errors show it.
    bool describe_value(std::string& what) {
        // Needs a character at the position, with white space already skipped. A container is only
        // skipped and named by kind, while a scalar is quoted in the text.
        const char c = peek();
        if (c == '{') {
            what = "map";
            return skip_value(1);
        }
        if (c == '[') {
            what = "sequence";
            return skip_value(1);
        }
        if (c == '"') {
            std::string text;
            if (!read_string(text)) return false;
            what = "string \"" + text + "\"";
            return true;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            bool integer = true;
            const std::size_t start = i_;
            if (!read_number(integer)) return false;
            // Takes the number as it was written, so "1.50" is not reformatted and no range limit
            // applies.
            const std::string literal(s_.substr(start, i_ - start));
            what = integer ? "integer `" + literal + "`" : "floating point `" + literal + "`";
            return true;
        }
        for (std::string_view lit : {std::string_view("true"), std::string_view("false"), std::string_view("null")}) {
            // The three words start with different letters, so the first letter settles which one
            // is meant; a wrong letter after it is then a fault and not a reason to try the next
            // word.
            if (c == lit[0]) {
                if (!read_literal(lit)) return false;
                what = lit == "null" ? "null" : "boolean `" + std::string(lit) + "`";
                return true;
            }
        }
        return fail_here("expected value");
    }

    bool read_literal(std::string_view lit) {
        for (char want : lit) {
            if (at_end()) return fail("EOF while parsing a value");
            if (peek() != want) return fail_here("expected ident");
            ++i_;
        }
        return true;
    }

    // Checks the form without computing a value. The caller sets integer to true, and a fraction
    // or an exponent clears it, so "1e3" counts as floating point.
    bool read_number(bool& integer) {
        auto digit = [&] { return !at_end() && peek() >= '0' && peek() <= '9'; };
        if (peek() == '-') ++i_;
        if (at_end()) return fail("EOF while parsing a value");
        // A leading zero stands alone: in "01" the number ends after "0", and the caller then
        // fails on "1" because it expects a comma or a closing bracket.
        if (peek() == '0') {
            ++i_;
        } else if (digit()) {
            while (digit()) ++i_;
        } else {
            return fail_here("invalid number");
        }
        if (!at_end() && peek() == '.') {
            integer = false;
            ++i_;
            // At least one digit must follow the point, and the fault differs for input that ends
            // there and for a wrong character.
            if (!digit()) return at_end() ? fail("EOF while parsing a value") : fail_here("invalid number");
            while (digit()) ++i_;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            integer = false;
            ++i_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++i_;
            if (!digit()) return at_end() ? fail("EOF while parsing a value") : fail_here("invalid number");
            while (digit()) ++i_;
        }
        return true;
    }

    // Checks and drops one value of any kind. Containers recurse here with depth + 1; scalars go
    // to describe_value, whose own calls back to this method occur only for containers, so the
    // depth is never reset on the way down.
    bool skip_value(int depth) {
        skip_ws();
        if (at_end()) return fail("EOF while parsing a value");
        const char c = peek();
        if (c == '{' || c == '[') {
            // The outermost container has depth 1, so 128 nested levels pass and the opening
            // bracket of level 129 is refused before it is consumed.
            if (depth > kMaxDepth) return fail_here("recursion limit exceeded");
            const char close = c == '{' ? '}' : ']';
            ++i_;
            skip_ws();
            if (!at_end() && peek() == close) {
                ++i_;
                return true;
            }
            for (;;) {
                skip_ws();
                if (c == '{') {
                    if (at_end()) return fail("EOF while parsing an object");
                    std::string key;
                    if (!read_member_name(key)) return false;
                }
                if (!skip_value(depth + 1)) return false;
                skip_ws();
                if (at_end()) return fail(c == '{' ? "EOF while parsing an object" : "EOF while parsing a list");
                if (peek() == close) {
                    ++i_;
                    return true;
                }
                if (peek() != ',') return fail_here(c == '{' ? "expected `,` or `}`" : "expected `,` or `]`");
                ++i_;
                skip_ws();
                if (!at_end() && peek() == close) return fail_here("trailing comma");
            }
        }
        std::string ignored;
        return describe_value(ignored);
    }

    // Takes exactly four hex digits of either case: "00e9" gives 0, 0, 14 and then 14 * 16 + 9 =
    // 233.
    bool read_hex4(std::uint32_t& v) {
        v = 0;
        for (int k = 0; k < 4; ++k) {
            if (at_end()) return fail("EOF while parsing a string");
            const char h = peek();
            int d;
            if (h >= '0' && h <= '9') d = h - '0';
            else if (h >= 'a' && h <= 'f') d = h - 'a' + 10;
            else if (h >= 'A' && h <= 'F') d = h - 'A' + 10;
            else return fail_here("invalid escape");
            v = v * 16 + static_cast<std::uint32_t>(d);
            ++i_;
        }
        return true;
    }

    // At a member of an object: its name and the ":" after it.
    bool read_member_name(std::string& key) {
        if (peek() != '"') return fail_here("key must be a string");
        if (!read_string(key)) return false;
        skip_ws();
        if (at_end()) return fail("EOF while parsing an object");
        if (peek() != ':') return fail_here("expected `:`");
        ++i_;
        return true;
    }

    // Starts at the opening quote, which the caller has checked, and ends after the closing one.
    // Appends the decoded text to out, which may hold a partial string after a failure.
    bool read_string(std::string& out) {
        ++i_;  // opening quote
        for (;;) {
            if (at_end()) return fail("EOF while parsing a string");
            const char c = peek();
            if (c == '"') {
                ++i_;
                return true;
            }
            // Raw line breaks and tabs are refused inside a string; they must be written as
            // escapes. The cast keeps bytes from 0x80 up from counting as negative where char is
            // signed.
            if (static_cast<unsigned char>(c) < 0x20) {
                return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
            }
            if (c != '\\') {
                // Copy the run of plain characters at once: entries carry kilobytes of JSON.
                std::size_t end = i_ + 1;
                // The run stops at the same three kinds of byte that the outer loop handles, so
                // none of them slips through. The first byte was tested above, so at least one is
                // copied and the loop moves on.
                while (end < s_.size() && s_[end] != '"' && s_[end] != '\\' &&
                       static_cast<unsigned char>(s_[end]) >= 0x20) {
                    ++end;
                }
                out.append(s_.data() + i_, end - i_);
                i_ = end;
                continue;
            }
            ++i_;
            if (at_end()) return fail("EOF while parsing a string");
            const char e = peek();
            // The escape letter is consumed before the switch, so "invalid escape" from the
            // default case counts it in the column.
            ++i_;
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    std::uint32_t cp;
                    if (!read_hex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (i_ + 1 >= s_.size() || s_[i_] != '\\' || s_[i_ + 1] != 'u') {
                            return fail("lone leading surrogate in hex escape");
                        }
                        i_ += 2;
                        std::uint32_t low;
                        if (!read_hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    support::append_utf8(out, static_cast<char32_t>(cp));
                    break;
                }
                default: return fail("invalid escape");
            }
        }
    }

    // A view of the caller's text, which must live until read returns; the rows own their strings
    // and do not refer to it.
    std::string_view s_;
    std::size_t i_ = 0;
    std::optional<Failure> failure_;
};

}  // namespace

Result<std::vector<CachedLibraryRow>> parse_cached_library_rows(std::string_view text) {
    return EntriesReader(text).read();
}

}  // namespace quillmar::offline_store
