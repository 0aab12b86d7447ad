#pragma once
// Replacing a file so that a reader (or a crash, or a full disk) sees either the old content or
// the new one, never a truncated file: a temporary file "<path>.tmp" beside it, flushed to disk,
// then renamed over it. On failure the temporary file is removed and the old file stays. A new
// file is readable by the user only unless the options say otherwise.
//
//   QM_TRY(platform::replace_file_atomically(dir / "startup-preferences.json", text));
//   QM_TRY(platform::replace_file_atomically(key_path, blob, {.owner_only = true, .sync_folder = true}));
//   QM_TRY(platform::replace_file_with_copy(backup, db_path));
#include <filesystem>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::platform {

struct ReplaceOptions {
    // Others may read it too (0644 before the umask): files other programs of the desktop read.
    bool others_may_read = false;
    // Readable by the user alone even when a left-over temporary file has another mode, and
    // never written through a link planted at the temporary name.
    bool owner_only = false;
    // The folder is flushed too, so the rename itself survives a crash (otherwise the old
    // content may come back).
    bool sync_folder = false;
};

// The error is the OS text ("<message> (os error N)").
Status replace_file_atomically(const std::filesystem::path& path, std::string_view data, ReplaceOptions options = {});

// The same, with the content and the permissions of the file at `source` (which may be large; it
// is copied in parts).
Status replace_file_with_copy(const std::filesystem::path& path, const std::filesystem::path& source,
                              ReplaceOptions options = {});

}  // namespace quillmar::platform
