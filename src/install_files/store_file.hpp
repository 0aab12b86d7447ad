#pragma once
// Reading a store's own file (a Steam library list or app manifest, an Epic manifest) with a
// size cap: these files are a few kilobytes, and a huge one, damaged or planted, would hold the
// lookup and its memory for seconds.
//
//   auto text = read_store_file(host.drives, "C:\\Steam\\steamapps\\libraryfolders.vdf");
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/drive_map.hpp"

namespace quillmar::install_files {

inline constexpr std::uint64_t kMaxStoreFileBytes = 4 * 1024 * 1024;

// The whole file; none when it is missing, not a regular file (links followed), unreadable or
// larger than `max_bytes`. A file over the cap is logged as a warning.
std::optional<std::string> read_store_file(const platform::DriveMap& drives, std::string_view windows_path,
                                           std::uint64_t max_bytes = kMaxStoreFileBytes);

}  // namespace quillmar::install_files
