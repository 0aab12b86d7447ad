#pragma once
// The user's local application-data folder (Windows: LocalAppData; Linux: $XDG_DATA_HOME,
// else ~/.local/share). None when it cannot be determined.
//
//   auto base = platform::local_app_data_dir();
//   auto s = platform::create_private_dir_all(*base / "Quillmar");  // parents too; 0700 on Linux
#include <filesystem>
#include <optional>

#include "support/result.hpp"

namespace quillmar::platform {

std::optional<std::filesystem::path> local_app_data_dir();
// The user's cache folder ($XDG_CACHE_HOME, else ~/.cache); none when it cannot be determined.
std::optional<std::filesystem::path> user_cache_dir();

// Creates `dir` with any missing parents; a folder that already exists is fine. Every folder this
// call creates is readable by the current user only (the Windows profile already is; on Linux the
// default 0755 is not), and so is made an existing folder of the user's own at `dir` or below
// `within` (a folder of earlier versions). Errors are the file system's text.
Status create_private_dir_all(const std::filesystem::path& dir, const std::filesystem::path& within = {});

}  // namespace quillmar::platform
