#pragma once
// Sealed secret files in the "secrets" folder (name + ".bin"), bound to the current user, and the
// front end for binary key blobs.
//
//   auto key = get_or_create_secret("vrnuhhg_rm_h7", 32);   // the offline store's key
//   auto path = secret_file_path("auth_jwt_v1");            // for the token store
//   write_secret_file(*path, token);                        // seal, temp file, flush, rename
//
// A file counts as missing only when the system says "no such file": any other failure to look
// at it is an error, so a passing fault never makes a key or a token read as absent.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::commands::secrets_store {

inline constexpr const char* kOfflineKeyName = "vrnuhhg_rm_h7";

// The secrets folder (resolved and created on every call) / name + ".bin". No name check.
Result<std::filesystem::path> key_blob_path(std::string_view name);
Result<std::filesystem::path> secret_file_path(std::string_view name);

// The unsealed key blob; none when the file is missing or its plaintext is empty.
Result<std::optional<std::string>> read_key_blob(std::string_view name);
// Seals `bytes` and replaces the key blob's file.
Status write_key_blob(std::string_view name, std::string_view bytes);

// Reads the named key blob, or makes, stores and returns a new one of `wanted_len` bytes made of
// random version-4 UUIDs. A stored value that cannot be read or opened is never replaced.
Result<std::string> get_or_create_secret(std::string_view name, std::size_t wanted_len);

// Seals `bytes` into `path` through path with "bin.tmp" for "bin": write, flush, rename. The file
// is private to the user (0600) whatever the umask. The old file stays on any failure.
Status write_secret_file(const std::filesystem::path& path, std::string_view bytes);

// True when the file exists, false for "no such file", the file system's error text otherwise.
Result<bool> sealed_file_exists(const std::filesystem::path& path);
// Reads the whole file and unseals it; anything but a regular file there (links followed) is an
// error that names it.
Result<std::string> read_sealed_file(const std::filesystem::path& path);

}  // namespace quillmar::commands::secrets_store
