// File identities from stat(2): the device and the inode.
#include "platform/file_identity.hpp"

#include <sys/stat.h>

#include <string>

#include "platform/drive_map.hpp"
#include "platform/wine_prefix.hpp"
#include "support/contains_nul.hpp"
#include "support/text.hpp"
#include "support/windows_path.hpp"

namespace quillmar::platform {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<FileIdentity> named_file_identity(std::string_view raw) {
    const std::string_view path = support::trim_white_space(raw);
    // The system would cut the name at a NUL and answer for another file.
    if (path.empty() || support::contains_nul(path)) return std::nullopt;
    if (path.front() == '/') return file_identity(std::string(path));
    // Only a drive, UNC or verbatim path names a file through the drives: a relative name, or the
    // rooted form a check reports for a host path, builds no map.
    const bool on_a_drive = path.size() >= 3 && path[1] == ':' && support::is_windows_separator(path[2]);
    const bool unc =
        path.size() >= 2 && support::is_windows_separator(path[0]) && support::is_windows_separator(path[1]);
    if (!on_a_drive && !unc) return std::nullopt;
    const std::optional<std::filesystem::path> on_drive = DriveMap(active_wine_prefix()).to_host(path);
    if (!on_drive) return std::nullopt;
    return file_identity(*on_drive);
}

}  // namespace quillmar::platform
