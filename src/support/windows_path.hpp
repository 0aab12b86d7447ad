#pragma once
// Windows path text, handled as text so the lookups behave the same on every platform: the one
// splitter that the Wine drive map (platform), the install lookups and the app-asset paths share,
// and what they build on it.
//
//   split_windows_path("C:\\Games//x\\") == {"C:", "Games", "x"}
//   join_windows_path("D:\\Lib\\", "steamapps") == "D:\\Lib\\steamapps"
//   is_contained_relative_path("Binaries\\Win64\\Game.exe")   // true
//   is_contained_relative_path("..\\..\\Windows\\x.exe")      // false: climbs out
#include <optional>
#include <string>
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

// `base` and `name` with one separator between them ("\" unless `base` already ends in one).
std::string join_windows_path(std::string_view base, std::string_view name);

// True for a path that stays inside the folder it is joined to: not empty, no drive, root or
// UNC prefix, no ":" (drives, streams), no component that Windows resolves to ".." (trailing
// dots and spaces are dropped there, so "..." and ".. " count too).
bool is_contained_relative_path(std::string_view path);

// The extension as Windows path handling sees it: the text after the last "." of the file
// name, unless that dot starts the name (".exe" has none) or the name is "..". None when the
// name has no such dot.
std::optional<std::string_view> file_extension(std::string_view file_name);

// The components of a path split at either separator, empty ones and "." dropped; a leading
// separator or UNC marker is kept as the first element ("\" or "\\").
std::vector<std::string> windows_path_components(std::string_view path);

}  // namespace quillmar::support
