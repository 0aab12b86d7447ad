/*
 * Joins, checks and takes apart Windows paths purely as text, without touching the file system.
 * The containment check and the component list both build on the shared splitter, so either slash
 * counts and empty components vanish.
 */
#include "support/windows_path.hpp"

#include "support/contains_nul.hpp"

namespace quillmar::support {

std::string join_windows_path(std::string_view base, std::string_view name) {
    std::string out(base);
    // An empty base adds no separator, which would turn a relative name into a rooted path.
    if (!out.empty() && !is_windows_separator(out.back())) out += '\\';
    out += name;
    return out;
}

bool is_contained_relative_path(std::string_view path) {
    if (path.empty() || is_windows_separator(path.front())) return false;
    if (path.find(':') != std::string_view::npos || contains_nul(path)) return false;
    for (std::string_view c : split_windows_path(path)) {
        if (c == ".") continue;
        std::size_t end = c.find_last_not_of(". ");
        // Catches components made only of dots and spaces that contain "..", such as ".. "; "a.."
        // has a letter and passes. "a\..\b" is refused even though it would end inside.
        if (end == std::string_view::npos && c.find("..") != std::string_view::npos) return false;
    }
    return true;
}

std::optional<std::string_view> file_extension(std::string_view name) {
    if (name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    // "a.tar.gz" gives "gz", and "name." gives an empty extension rather than none.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

std::vector<std::string> windows_path_components(std::string_view path) {
    std::vector<std::string> out;
    // "\\srv\share" gives "\\", "srv", "share"; a ".." component is kept, not resolved.
    if (path.size() >= 2 && is_windows_separator(path[0]) && is_windows_separator(path[1])) {
        out.emplace_back("\\\\");
    } else if (!path.empty() && is_windows_separator(path[0])) {
        out.emplace_back("\\");
    }
    for (std::string_view c : split_windows_path(path)) {
        if (c != ".") out.emplace_back(c);
    }
    return out;
}

}  // namespace quillmar::support
