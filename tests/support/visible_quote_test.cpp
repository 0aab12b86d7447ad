#include "support/visible_quote.hpp"

#include <gtest/gtest.h>

namespace quillmar::support {
namespace {

TEST(VisibleQuote, ShowsExactlyTheTextAndNothingThatHides) {
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {
        {"/usr/bin/python3", R"("/usr/bin/python3")"},
        {"", R"("")"},
        {"C:\\My Games\\x.exe", R"("C:\\My Games\\x.exe")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"caf\u00e9 \u65e5\u672c", "\"caf\u00e9 \u65e5\u672c\""},       // letters of any script stay
        {"tab\there", R"("tab\u{0009}here")"},
        {"line\nbreak\r", R"("line\u{000A}break\u{000D}")"},
        {std::string("nul\0x", 5), R"("nul\u{0000}x")"},
        {"\x7f\u0085", R"("\u{007F}\u{0085}")"},                     // DEL, a C1 control
        {"a\u00a0b\u2003c\u3000d", R"("a\u{00A0}b\u{2003}c\u{3000}d")"},  // spaces that are not U+0020
        {"x\u202Egpj.sh", R"("x\u{202E}gpj.sh")"},                   // right-to-left override
        {"a\u2066b\u2069", R"("a\u{2066}b\u{2069}")"},               // isolates
        {"a\u200Bb\u200Dc\uFEFF", R"("a\u{200B}b\u{200D}c\u{FEFF}")"},  // zero-width characters
        {"\u115F\uFE0F", R"("\u{115F}\u{FE0F}")"},                   // other default-ignorables
        {"a\u2028b\u2029", R"("a\u{2028}b\u{2029}")"},               // line and paragraph separators
        {"\uE000\U0010FFFD", R"("\u{E000}\u{10FFFD}")"},             // private use
        {"\U000E0041", R"("\u{E0041}")"},                            // a tag character
        {"\u0378", R"("\u{0378}")"},                                 // unassigned
        {"e\u0301", "\"e\u0301\""},                                  // a mark on a letter stays
        {"\u0301e", R"("\u{0301}e")"},                               // ... but not on the quote
        {"\\\u0338", R"("\\\u{0338}")"},                             // ... nor on an escape
        {"\xff\xc3(", R"("\x{FF}\x{C3}(")"},                         // bytes that are not UTF-8
        {"\uFFFD", "\"\uFFFD\""},                                    // the replacement character itself
    };
    for (const Case& c : cases) EXPECT_EQ(visible_quote(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace quillmar::support
