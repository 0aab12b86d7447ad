#include "process_snapshot/normalize_exe_path.hpp"

#include "support/text.hpp"

// Placeholder until the full rules land (ASCII lower-casing only).
namespace quillmar::process_snapshot {

std::string normalize_exe_path(std::string_view path) {
    std::string s = support::trimmed(path);
    for (char& c : s) if (c == '/') c = '\\';
    return support::ascii_lower(s);
}

}  // namespace quillmar::process_snapshot
