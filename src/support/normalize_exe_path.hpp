#pragma once
// Normalised executable paths: trimmed, the Windows verbatim prefix removed, "/" turned into
// "\", lower-cased with the full Unicode mapping. Paths are compared only in this form, byte
// for byte; an empty result stands for no path at all.
//
//   normalize_exe_path("  C:/Games/FOO.EXE ") == "c:\\games\\foo.exe"
//   normalize_exe_path("\\\\?\\UNC\\srv\\share\\a.exe") == "\\\\srv\\share\\a.exe"
#include <string>
#include <string_view>

namespace quillmar::support {

// Trims Unicode white space, then removes one "\\?\" prefix ("\\?\UNC\" becomes "\\").
// Both prefixes match case-sensitively; the rest is not trimmed again.
std::string strip_verbatim_prefix(std::string_view path);

std::string normalize_exe_path(std::string_view path);

// Full Unicode lower-casing with the root locale ("İ" becomes "i̇", two code points).
std::string lower_case_full(std::string_view text);

}  // namespace quillmar::support
