#pragma once
// The operating system's random source, replaceable in tests (fixed nonces for known answers).
//
//   platform::random_bytes(buf, 12);
//   std::string id = support::uuid_v4_text(platform::random_array<16>());
//   platform::ScopedRandomSource fake([](std::uint8_t* p, std::size_t n) { std::fill(p, p + n, 7); });
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/scoped_backend.hpp"

namespace quillmar::platform {

using RandomSource = std::function<void(std::uint8_t*, std::size_t)>;

// Fills `n` bytes; a failing OS source is an unrecoverable error (panic).
void random_bytes(std::uint8_t* out, std::size_t n);

template <std::size_t N>
std::array<std::uint8_t, N> random_array() {
    std::array<std::uint8_t, N> out{};
    random_bytes(out.data(), N);
    return out;
}

// Replaces the random source for the lifetime of the object (tests only).
using ScopedRandomSource = ScopedBackend<RandomSource, struct RandomSourceSlot>;

}  // namespace quillmar::platform
