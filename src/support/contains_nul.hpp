#pragma once
// The system (and any reader of C strings) reads a text passed to it only up to a NUL byte, so a
// text holding one would reach it cut short, naming another file, key or argument than the one
// checked: callers refuse it instead.
//
//   if (support::contains_nul(path)) return err("nul byte found in provided data");
#include <string_view>

namespace quillmar::support {

inline bool contains_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace quillmar::support
