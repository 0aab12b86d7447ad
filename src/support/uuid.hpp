#pragma once
// Version-4 UUIDs in the 36-character lower-case hyphenated form.
#include <array>
#include <cstdint>
#include <string>

namespace quillmar::support {

// Sets the version (4) and variant (10xx) bits of 16 random bytes.
std::array<std::uint8_t, 16> uuid_v4_bytes(std::array<std::uint8_t, 16> random);
std::string uuid_text(const std::array<std::uint8_t, 16>& bytes);
// The version-4 UUID text of 16 random bytes (callers pass the platform's random bytes).
std::string uuid_v4_text(const std::array<std::uint8_t, 16>& random);

}  // namespace quillmar::support
