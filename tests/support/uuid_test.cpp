/*
 * Checks the bits that uuid_v4_bytes fixes, the layout of uuid_text, and uuid_v4_text on random
 * bytes, first from a fixed source and then from the real one.
 */
#include "support/uuid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "platform/random.hpp"

namespace quillmar::support {
namespace {

TEST(Uuid, VersionAndVariantBits) {
    std::array<std::uint8_t, 16> ones;
    // All ones show which bits are cleared, all zeros which are set: byte 6 keeps its low four
    // bits, byte 8 its low six.
    ones.fill(0xFF);
    auto a = uuid_v4_bytes(ones);
    EXPECT_EQ(a[6], 0x4F);
    EXPECT_EQ(a[8], 0xBF);
    auto b = uuid_v4_bytes({});
    EXPECT_EQ(b[6], 0x40);
    EXPECT_EQ(b[8], 0x80);
    EXPECT_TRUE(std::all_of(b.begin(), b.end(),
                            [&](std::uint8_t x) { return x == 0 || x == 0x40 || x == 0x80; }));
}

TEST(Uuid, TextIsLowerCaseAndHyphenated) {
    std::array<std::uint8_t, 16> seq;
    // 17 is 0x11, so byte i reads as its own hex digit twice.
    for (int i = 0; i < 16; ++i) seq[i] = static_cast<std::uint8_t>(i * 17);
    EXPECT_EQ(uuid_text(seq), "00112233-4455-6677-8899-aabbccddeeff");
}

TEST(Uuid, NewUuidFromThePlatformRandomSource) {
    {
        // Lives for this block alone; the two UUIDs below must differ.
        platform::ScopedRandomSource fixed(
            [](std::uint8_t* p, std::size_t n) { std::fill(p, p + n, 0xAB); });
        EXPECT_EQ(uuid_v4_text(platform::random_array<16>()), "abababab-abab-4bab-abab-abababababab");
    }
    const std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::string a = uuid_v4_text(platform::random_array<16>()), b = uuid_v4_text(platform::random_array<16>());
    EXPECT_TRUE(std::regex_match(a, shape)) << a;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace quillmar::support
