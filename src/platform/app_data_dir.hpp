#pragma once
// The user's local application-data folder (Windows: LocalAppData; Linux: $XDG_DATA_HOME,
// else ~/.local/share). None when it cannot be determined.
#include <filesystem>
#include <optional>

namespace quillmar::platform {

std::optional<std::filesystem::path> local_app_data_dir();

}  // namespace quillmar::platform
