#pragma once
// The program file named by a /proc/<pid>/exe link. Once that file has been replaced or removed
// while the process runs (an upgrade), the kernel appends " (deleted)" to the link's text; the
// path the process was started from, where the new file now lies, is what callers want.
//
//   Result<std::string> me = program_path_from_exe_link("/proc/self/exe");
#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::platform {

inline constexpr std::string_view kDeletedExeSuffix = " (deleted)";

// `target` without a trailing " (deleted)".
std::string without_deleted_suffix(std::string target);

// The link's target as text (lossy UTF-8), without the suffix; the OS error when unreadable.
Result<std::string> program_path_from_exe_link(const std::filesystem::path& link);

}  // namespace quillmar::platform
