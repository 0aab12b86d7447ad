#pragma once
// Whether a path names an existing entry that is not a folder, links followed. A Windows path (a
// drive, UNC or verbatim path) is looked up through the drives of the active Wine prefix, as the
// store lookups and the process table name files; any other path, or one on no drive of the
// prefix, as a path of this machine (a relative one from the current folder).
//
//   platform::is_existing_file_path("C:\\Games\\x.exe");   // $WINEPREFIX/drive_c/Games/x.exe
//   platform::is_existing_file_path("/home/ana/x.exe");
#include <string_view>

namespace quillmar::platform {

// Never an error: whatever cannot be inspected counts as no file. The path is trimmed first.
bool is_existing_file_path(std::string_view path);

}  // namespace quillmar::platform
