#pragma once
// The executable scan of an install folder: a depth-limited walk that collects *.exe files,
// leaves out uninstallers, redistributables, crash reporters and overlays, and picks the
// shallowest candidate, the largest among equally shallow ones (ties keep the order of a
// depth-first walk in listing order). A folder that links lead to again is listed once only, at
// the shallowest level the walk reaches it.
//
//   std::optional<std::string> exe = pick_game_executable(host.drives, "D:\\Games\\Foo");
//   std::optional<std::string> shown = finalize_exe_candidate(host.drives, *exe);  // "D:\Games\Foo\Foo.exe"
//
// Paths are Windows path text; the drive map says where they live on this machine.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_map.hpp"

namespace quillmar::install_files {

struct ExeCandidate {
    std::uint64_t size_bytes = 0;  // links followed; 0 when unreadable
    std::uint64_t depth = 0;       // path components below the install folder: 1 for a file in it
    std::string exe_path;          // the install folder joined with the names as listed
};

// Folder levels that are listed: the install folder is level 0.
inline constexpr std::uint64_t kExeScanMaxDepth = 4;

// Appends the candidates of `folder` (at `level` below the install folder) and its subfolders,
// level by level.
void collect_exe_candidates(const platform::DriveMap& drives, std::string_view folder, std::uint64_t level,
                            std::vector<ExeCandidate>& out);

std::optional<std::string> pick_game_executable(const platform::DriveMap& drives, std::string_view install_dir);

// The path to report for a found file: none unless it is an existing regular file; otherwise
// its canonical form (the given path when that fails), converted lossily to UTF-8, without
// surrounding white space or the verbatim prefix.
std::optional<std::string> finalize_exe_candidate(const platform::DriveMap& drives, std::string_view path);

}  // namespace quillmar::install_files
