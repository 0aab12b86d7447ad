/*
 * Stamps the version and variant bits into 16 bytes and writes bytes as hyphenated hex.
 */
#include "support/uuid.hpp"

namespace quillmar::support {

std::array<std::uint8_t, 16> uuid_v4_bytes(std::array<std::uint8_t, 16> b) {
    // The low four bits are kept: 0xFF becomes 0x4F, so the third group starts with 4.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
    return b;
}

std::string uuid_text(const std::array<std::uint8_t, 16>& b) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before these bytes give 8-4-4-4-12 digits, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(hex[b[i] >> 4]);
        out.push_back(hex[b[i] & 15]);
    }
    return out;
}

std::string uuid_v4_text(const std::array<std::uint8_t, 16>& random) { return uuid_text(uuid_v4_bytes(random)); }

}  // namespace quillmar::support
