#pragma once
// Replacing a file so that a reader (or a crash, or a full disk) sees either the old content or
// the new one, never a truncated file: a temporary file "<path>.tmp" beside it, flushed to disk,
// then renamed over it. On failure the temporary file is removed and the old file stays. A new
// file is readable by the user only unless the options say otherwise.
//
//   QM_TRY(platform::replace_file_atomically(dir / "startup-preferences.json", text));
//   QM_TRY(platform::replace_file_atomically(key_path, blob, {.owner_only = true, .sync_folder = true}));
//   QM_TRY(platform::replace_file_with_copy(backup, db_path));
//
// Content that arrives bit by bit (a download) goes through a FileReplacement:
//
//   auto part = QM_TRY(platform::FileReplacement::begin(target, {.own_temporary = true}));
//   QM_TRY(part.file().write(chunk));   // as often as chunks come
//   QM_TRY(part.commit());              // or let it go: the target stays as it was
#include <filesystem>
#include <string_view>

#include "platform/file.hpp"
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
    // Other writers may replace the same file at the same moment (two downloads of one image):
    // this one writes a temporary file of its own, "<path>.XXXXXX.part", created new (never
    // through a link) and readable by the user alone, so no writer cuts into another's. One
    // left behind by a killed writer never has the file's own name. others_may_read and
    // owner_only do not apply.
    bool own_temporary = false;
};

// The error is the OS text ("<message> (os error N)").
Status replace_file_atomically(const std::filesystem::path& path, std::string_view data, ReplaceOptions options = {});

// The same, with the content and the permissions of the file at `source` (which may be large; it
// is copied in parts).
Status replace_file_with_copy(const std::filesystem::path& path, const std::filesystem::path& source,
                              ReplaceOptions options = {});

// A replacement being written: the temporary file is open as file() until commit() puts it in
// place. Destroyed without a commit, it removes the temporary file and the target stays as it was.
class FileReplacement {
public:
    // Creates the temporary file beside `path`. The error is the OS text.
    static Result<FileReplacement> begin(const std::filesystem::path& path, ReplaceOptions options = {});

    FileReplacement(FileReplacement&& o) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    ~FileReplacement();

    // The temporary file, open for writing (and seeking) until the commit.
    File& file() { return file_; }
    // Where the content is until the commit, for a check of the whole of it before it counts.
    const std::filesystem::path& temp_path() const { return temp_; }
    // The new file takes the permissions of the file it replaces, so that a program stays
    // runnable by whom it was; with nothing there yet, a program's usual ones (the user may
    // write it, everyone may read and run it).
    Status keep_program_mode();
    // Flushes the content to the disk, closes the file and renames it over the path (then
    // flushes the folder when asked). On failure the temporary file is removed. Called once.
    Status commit();

private:
    FileReplacement(File file, std::filesystem::path path, std::filesystem::path temp, bool sync_folder);

    File file_;
    std::filesystem::path path_;
    std::filesystem::path temp_;  // empty once it is in place (or gone)
    bool sync_folder_ = false;
};

}  // namespace quillmar::platform
