#pragma once
// An exclusive lock on a folder among the programs of this machine, held while the FolderLock
// lives: a second lock_folder on the same folder, in this process or another, waits until the
// first is let go. For a read and a write that must be one step (two first starts at the same
// moment make one key between them). A program that ends lets its locks go.
//
//   const platform::FolderLock lock = QM_TRY(platform::lock_folder(dir));
//   ... read, then write, in `dir`
#include <filesystem>
#include <utility>

#include "platform/file.hpp"
#include "support/result.hpp"

namespace quillmar::platform {

class FolderLock {
public:
    explicit FolderLock(File folder) : folder_(std::move(folder)) {}

private:
    File folder_;  // the folder open: closing it lets the lock go
};

// Waits for the lock. The error is the OS text (a missing folder, one that cannot be opened).
Result<FolderLock> lock_folder(const std::filesystem::path& dir);

}  // namespace quillmar::platform
