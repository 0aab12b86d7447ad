#pragma once
// Splitting Windows path text into its components, the one splitter that the Wine drive map
// (platform) and the store path checks (store_install_resolve) share.
//
//   split_windows_path("C:\\Games//x\\") == {"C:", "Games", "x"}
#include <string_view>
#include <vector>

namespace quillmar::support {

// Windows takes either slash as a separator.
inline bool is_windows_separator(char c) { return c == '\\' || c == '/'; }

// The text between separators, empty components dropped; views into `path`.
inline std::vector<std::string_view> split_windows_path(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !is_windows_separator(path[i])) continue;
        if (i > start) out.push_back(path.substr(start, i - start));
        start = i + 1;
    }
    return out;
}

}  // namespace quillmar::support
