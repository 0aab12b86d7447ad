#pragma once
// Which file or folder a path names, links followed: paths that reach the same folder through
// links, other names or a second mount of it have equal identities, so a walk can tell a folder
// it has already been in.
//
//   std::unordered_set<FileIdentity, FileIdentityHash> seen;
//   if (auto id = platform::file_identity(dir); id && seen.insert(*id).second) list(dir);
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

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

}  // namespace quillmar::platform
