#pragma once
// Replacing a small file so that a reader (or a crash, or a full disk) sees either the old
// content or the new one, never a truncated file: a temporary file beside it, flushed to disk,
// then renamed over it. On failure the temporary file is removed and the old file stays. The new
// file is readable by the user only.
//
//   QM_TRY(platform::replace_file_atomically(dir / "startup-preferences.json", text));
#include <filesystem>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::platform {

// The error is the OS text ("<message> (os error N)").
Status replace_file_atomically(const std::filesystem::path& path, std::string_view data);

}  // namespace quillmar::platform
