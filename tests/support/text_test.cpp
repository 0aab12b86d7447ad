#include "support/text.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace quillmar::support {
namespace {

TEST(WhiteSpace, ExactlyTheTwentyFiveCodePoints) {
    const char32_t expected[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                 0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                 0x2029, 0x202F, 0x205F, 0x3000};
    std::vector<char32_t> found;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (is_white_space(cp)) found.push_back(cp);
    }
    EXPECT_EQ(found, std::vector<char32_t>(std::begin(expected), std::end(expected)));
}

TEST(WhiteSpace, TrimsBothEndsOnly) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"\u00a0 id \u3000", "id"},
        {"\t\n\v\f\r x \u0085\u2028\u2029", "x"},
        {"\u1680\u2000\u200a\u202f\u205fa b\u2009", "a b"},
        {" \u00a0 ", ""},
        {"", ""},
        {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is not White_Space
        {"\u180ex\ufeff", "\u180ex\ufeff"},  // neither is U+180E nor the BOM
        {"\x1c"
         "x\x1f",
         "\x1c"
         "x\x1f"},             // nor the information separators
        {" \xff ", "\xff"},    // invalid bytes are kept, spaces around them go
        {"\xc2 x", "\xc2 x"},  // a broken sequence is not trimmed into
        {"x \xa0", "x \xa0"},                          // a stray continuation byte at the end
        {"x\u2028\x80", "x\u2028\x80"},                // white space before one stays
        {"x\xe2\x80", "x\xe2\x80"},                    // a sequence cut short at the end
        {"x\xc2\xc2\xa0", "x\xc2"},                     // a broken lead, then U+00A0
        {"x\xe2\x80\xa8 ", "x"},                         // U+2028 written out
        {"\xe2\x80\xa8\xe2\x80\xa8", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
        EXPECT_EQ(trimmed(c.in), c.out) << c.in;
    }
}

// However long the text, only its ends are read: a text whose middle cannot be read at all is
// trimmed all the same.
TEST(WhiteSpace, TrimReadsOnlyTheEnds) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    char* mem = static_cast<char*>(::mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mem, MAP_FAILED);
    const std::string head = " \u3000\t[", tail = "]\u00a0\r\n ";
    char* begin = mem + page - head.size();
    std::copy(head.begin(), head.end(), begin);
    std::copy(tail.begin(), tail.end(), mem + 2 * page);
    ASSERT_EQ(::mprotect(mem + page, page, PROT_NONE), 0);
    const std::string_view text(begin, head.size() + page + tail.size());
    EXPECT_EXIT(
        {
            const std::string_view t = trim_white_space(text);
            std::_Exit(t.front() == '[' && t.back() == ']' && t.size() == page + 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::munmap(mem, 3 * page);
}

TEST(Utf8, ValidationAndErrorTexts) {
    for (std::string ok :
         {"", "abc", "\u00e9", "\u20ac", "\U0001F600", "\xF4\x8F\xBF\xBF", "\xEF\xBF\xBD"}) {
        EXPECT_TRUE(is_valid_utf8(ok)) << ok;
    }
    struct Case {
        std::string in;
        const char* text;
    } cases[] = {
        {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"ab\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 2"},        // overlong
        {"\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // overlong
        {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},      // surrogate
        {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},  // above U+10FFFF
        {"\xF5\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"x\xE2\x82y", "invalid utf-8 sequence of 2 bytes from index 1"},
        {"\xF0\x9F\x98y", "invalid utf-8 sequence of 3 bytes from index 0"},
        {"ab\xE2\x82", "incomplete utf-8 byte sequence from index 2"},
        {"\xF0", "incomplete utf-8 byte sequence from index 0"},
        {"\u00e9\xC3", "incomplete utf-8 byte sequence from index 2"},
    };
    for (const auto& c : cases) {
        auto e = check_utf8(c.in);
        ASSERT_TRUE(e.has_value()) << c.text;
        EXPECT_EQ(utf8_error_text(*e), c.text);
    }
}

TEST(Utf8, LossyConversionReplacesEachMaximalBadPart) {
    const std::string r = "\uFFFD";
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\xff"
         "b",
         "a" + r + "b"},
        {"\xE2\x82x", r + "x"},
        {"\xF0\x9F\x98", r},
        {"\xC0\x80", r + r},
        {"\xED\xA0\x80", r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"\u00e9\U0001F600", "\u00e9\U0001F600"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out);
}

TEST(Utf8, PrefixEndsOnACharacterBoundary) {
    struct Case {
        std::string in;
        std::size_t max;
        std::string out;
    } cases[] = {
        {"abc", 5, "abc"},
        {"abc", 3, "abc"},
        {"ab\u00e9", 3, "ab"},
        {"a\U0001F600", 4, "a"},
        {"a\U0001F600b", 5, "a\U0001F600"},
        {std::string(8, '\x80'), 5,
         std::string(5, '\x80')},  // stray bytes: no character to keep whole
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_prefix(c.in, c.max), c.out);
}

TEST(Text, AsciiOnlyLowerCase) {
    EXPECT_EQ(ascii_lower("AbC-\u0130\u00c9Z"), "abc-\u0130\u00c9z");
}

// Every piece, the empty ones at the ends and between two separators too.
TEST(Text, SplitKeepsEmptyPieces) {
    const struct {
        std::string_view in;
        std::vector<std::string_view> pieces;
    } cases[] = {
        {"", {""}},
        {";", {"", ""}},
        {"a", {"a"}},
        {"a;;b;", {"a", "", "b", ""}},
        {";a", {"", "a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_at(c.in, ';'), c.pieces) << c.in;
}

}  // namespace
}  // namespace quillmar::support
