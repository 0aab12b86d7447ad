#pragma once
// Which file or folder a path names, links followed: paths that reach the same folder through
// links, other names or a second mount of it have equal identities, so a walk can tell a folder
// it has already been in, and a check can tell that a path reaches a running program's file.
//
//   std::unordered_set<FileIdentity, FileIdentityHash> seen;
//   if (auto id = platform::file_identity(dir); id && seen.insert(*id).second) list(dir);
//   platform::named_file_identity("Z:\\mnt\\games\\x.exe") == platform::file_identity("/mnt/games/x.exe");
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace quillmar::platform {

struct FileIdentity {
    std::uint64_t volume = 0;  // the device (a volume serial number on Windows)
    std::uint64_t file = 0;    // the inode (a file index on Windows)
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const noexcept {
        return std::hash<std::uint64_t>()(id.file) ^ (std::hash<std::uint64_t>()(id.volume) << 1);
    }
};

// None when the path (or a link on it) does not resolve or cannot be read.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// The file a path names as the page and the store lookups write it: a Windows path (drive, UNC
// or verbatim) through the drives of the active Wine prefix, an absolute path of this machine as
// it is; trimmed first. None for a relative path, or one that reaches nothing.
std::optional<FileIdentity> named_file_identity(std::string_view path);

}  // namespace quillmar::platform
