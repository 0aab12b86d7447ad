/*
 * Checks form encoding of single components and of joined name and value pairs.
 */
#include "support/url_form.hpp"

#include <gtest/gtest.h>

namespace quillmar::support {
namespace {

TEST(FormUrlencode, EncodesEachByteClass) {
    struct Case {
        // A std::string and not a C string, because one case holds a NUL byte.
        std::string in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"azAZ09*-._", "azAZ09*-._"},
        {"a b+~*", "a+b%2B%7E*"},
        {"=&%?/#", "%3D%26%25%3F%2F%23"},
        {"\r\n\t", "%0D%0A%09"},
        {std::string("\0\x7f", 2), "%00%7F"},
        {"\xc5\x82\xe2\x80\xa6", "%C5%82%E2%80%A6"},  // UTF-8 bytes, upper-case hex
        {"  ", "++"},
    };
    for (const auto& c : cases) EXPECT_EQ(form_urlencode_component(c.in), c.out) << c.in;
}

TEST(FormUrlencode, JoinsPairsInOrder) {
    EXPECT_EQ(form_urlencode({}), "");
    EXPECT_EQ(form_urlencode({{"a", ""}}), "a=");
    // Pairs keep the given order, and an empty name still gets its equals sign.
    EXPECT_EQ(form_urlencode({{"z", "1"}, {"a b", "x&y"}, {"", "="}}), "z=1&a+b=x%26y&=%3D");
}

}  // namespace
}  // namespace quillmar::support
