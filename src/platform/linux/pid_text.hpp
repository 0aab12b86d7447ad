#pragma once
// A process id as /proc writes it (a folder name, a field of stat or status).
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/process_table.hpp"

namespace quillmar::platform {

// The id `s` holds, all of it decimal digits; none for anything else.
inline std::optional<Pid> parse_pid(std::string_view s) {
    Pid v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

}  // namespace quillmar::platform
