/*
 * Quotes a text so that nothing in it stays invisible. The main loop decodes one character at a
 * time, asks the two classifiers about it, and either copies its original bytes or writes an
 * escape. A flag carried between rounds records whether the last output was a quote or an escape,
 * which decides how a combining mark is shown.
 */
#include "support/visible_quote.hpp"

#include <unicode/uchar.h>

#include <cstdio>

#include "support/text.hpp"

namespace quillmar::support {

namespace {

bool hides_itself(char32_t cp) {
    // Must come first: the plain space is white space and a space separator, so the tests below
    // would escape it.
    if (cp == U' ') return false;
    if (is_white_space(cp) || u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
        return true;
    }
    switch (u_charType(static_cast<UChar32>(cp))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_UNASSIGNED:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return true;
        default:
            return false;
    }
}

bool is_mark(char32_t cp) {
    const int type = u_charType(static_cast<UChar32>(cp));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

// The digit count is a minimum padded with zeros: U+202E gives 202E, while U+E0001 gives all five
// digits.
void append_escape(std::string& out, const char* prefix, unsigned value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    out += prefix;
    out += buf;
    out += '}';
}

}  // namespace

std::string visible_quote(std::string_view text) {
    std::string out = "\"";
    // A mark here would be drawn over the quote or the escape just written.
    bool after_escape = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t cp = decode_utf8_at(text, pos);
        // A real U+FFFD in the text takes three bytes, so a length of one means the decoder met a
        // bad byte.
        if (cp == 0xFFFD && pos - start == 1) {  // not UTF-8: the byte itself
            append_escape(out, "\\x{", static_cast<unsigned char>(text[start]), 2);
            after_escape = true;
        } else if (cp == U'"' || cp == U'\\') {
            out += '\\';
            out += static_cast<char>(cp);
            // An escaped mark sets this as well, so a run of marks after a quote is escaped whole,
            // while "e" followed by U+0301 is copied unchanged.
            after_escape = true;
        } else if (hides_itself(cp) || (after_escape && is_mark(cp))) {
            append_escape(out, "\\u{", static_cast<unsigned>(cp), 4);
            after_escape = true;
        } else {
            out.append(text.substr(start, pos - start));
            after_escape = false;
        }
    }
    out += '"';
    return out;
}

}  // namespace quillmar::support
