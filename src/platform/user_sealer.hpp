#pragma once
// Sealing small secrets so that only the current user can open them again (Windows: Data
// Protection in the user's scope; Linux: a per-user master key, see below). Never prompts.
//
//   auto blob = platform::seal_for_user(token_bytes);   // "CryptProtectData failed" on error
//   auto back = platform::unseal_for_user(*blob);       // "CryptUnprotectData failed" on error
//
// Linux: the master key is 32 random bytes in "master.key" (0600) inside the folder
// $XDG_CONFIG_HOME/quillmar-user-key (0700; default ~/.config), outside the application-data
// root, so a copy of that root alone opens nothing. The key file and its folder are refused
// when another user owns them, when others may read them, or when either is a symbolic link.
// A blob is "QMU1" + 12-byte nonce + ChaCha20-Poly1305 ciphertext and tag.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::platform {

inline constexpr const char* kSealFailed = "CryptProtectData failed";
inline constexpr const char* kUnsealFailed = "CryptUnprotectData failed";

// Seals `plaintext` for the current user; creates the master key on first use.
Result<std::string> seal_for_user(std::string_view plaintext);
// Opens a blob made by seal_for_user for this user. A damaged blob, one sealed for another user
// (another master key), or a missing master key fails.
Result<std::string> unseal_for_user(std::string_view blob);

// The folder that holds the master key; none when neither XDG_CONFIG_HOME nor a home folder is
// known.
std::optional<std::filesystem::path> user_key_dir();

// After sealing or unsealing the file `sealed_file` failed: one sentence for the user that names
// the file at fault (the master key, or the sealed file it does not open) and what to do. None
// when the master key is not the cause, and on Windows, where there is no key file to name.
std::optional<std::string> sealed_file_advice(const std::filesystem::path& sealed_file);

}  // namespace quillmar::platform
