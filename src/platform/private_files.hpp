#pragma once
// Files that hold the user's data are readable by the user alone: 0600 on Linux, where new files
// are 0644 by default (a Windows profile folder is private already). Folders: app_data_dir.hpp.
//
//   std::FILE* f = platform::open_private_file(path, platform::FileOpen::truncate);
//   QM_TRY(platform::append_whole(dir / "app.log", line));  // all of the line or none of it
//   QM_TRY(platform::create_private_file(db_path));         // before SQLite creates it 0644
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::platform {

enum class FileOpen { truncate, append };

// As std::fopen with "wb" or "ab", close-on-exec, a file it creates being private. Null, with
// errno set, on failure.
std::FILE* open_private_file(const std::filesystem::path& path, FileOpen how);

// Appends all of `data` to the file (created private when missing) or none of it: when a write
// stops short (a full disk, a size limit) the part written is cut off again, so the file never
// ends in half a line. Only a regular file is written (links followed): a FIFO or a device there
// is an error that names it (file.hpp). An existing file that others may read becomes 0600.
// The error is otherwise the OS text.
Status append_whole(const std::filesystem::path& path, std::string_view data);

// Creates an empty private file when there is none; an existing one is left as it is. Anything
// but a regular file there is an error, as for append_whole.
Status create_private_file(const std::filesystem::path& path);

// Flushes the stream and then the file's content to the disk.
Status sync_file(std::FILE* file);

}  // namespace quillmar::platform
