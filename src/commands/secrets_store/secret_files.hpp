#pragma once
// Sealed secret files in the "secrets" folder (name + ".bin"), bound to the current user.
//
//   auto key = get_or_create_secret("vrnuhhg_rm_h7", 32);   // the offline store's key
#include <cstddef>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::commands::secrets_store {

inline constexpr const char* kOfflineKeyName = "vrnuhhg_rm_h7";

// Reads the named key blob, or makes, stores and returns a new one of `wanted_len` bytes.
Result<std::string> get_or_create_secret(std::string_view name, std::size_t wanted_len);

}  // namespace quillmar::commands::secrets_store
