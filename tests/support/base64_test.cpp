#include "support/base64.hpp"

#include <gtest/gtest.h>

namespace quillmar::support {
namespace {

TEST(Base64, RoundTripsEveryTailLength) {
    for (std::string s : std::initializer_list<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x10", 3)}) {
        auto d = base64_decode(base64_encode(s));
        ASSERT_TRUE(d.ok()) << d.error();
        EXPECT_EQ(*d, s);
    }
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
}

TEST(Base64, StrictDecodingErrors) {
    struct Case {
        const char* in;
        const char* error;
    } cases[] = {
        {"Zm8", "Invalid padding"},
        {"Zm9=\n", "Invalid symbol 10, offset 4."},
        {"Zm\n8=", "Invalid symbol 10, offset 2."},
        {"Zm-8", "Invalid symbol 45, offset 2."},
        {"Zm_8", "Invalid symbol 95, offset 2."},
        {"Zm9vY", "Invalid input length: 5"},
        {"Zm9=", "Invalid last symbol 57, offset 2."},
        {"Zm8==", "Invalid symbol 61, offset 4."},
        {"Zm=8", "Invalid symbol 61, offset 2."},
        {"Zm9v=", "Invalid symbol 61, offset 4."},
        {"Zm9v ", "Invalid symbol 32, offset 4."},
        // A bad symbol is named before anything wrong with the padding or the length.
        {"Z\nm==", "Invalid symbol 10, offset 1."},
        {"Zm9vY\n===", "Invalid symbol 10, offset 5."},
        {"QUJDQUJDQUJDQ-==", "Invalid symbol 45, offset 13."},
        {"QUJD-UJDQUJDQ-==", "Invalid symbol 45, offset 4."},
    };
    for (const auto& c : cases) {
        auto r = base64_decode(c.in);
        ASSERT_FALSE(r.ok()) << c.in;
        EXPECT_EQ(r.error(), c.error) << c.in;
    }
}

}  // namespace
}  // namespace quillmar::support
