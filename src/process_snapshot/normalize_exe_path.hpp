#pragma once
// Normalised executable paths: trimmed, the Windows verbatim prefix removed, "/" turned into
// "\", lower-cased with the full Unicode mapping. Paths are compared only in this form.
#include <string>
#include <string_view>

namespace quillmar::process_snapshot {

std::string normalize_exe_path(std::string_view path);

}  // namespace quillmar::process_snapshot
