#pragma once
// Single files: one open for reading or writing at any position (for a library that reads or
// writes through callbacks of its own, as the ZIP reader and writer do), the whole of a regular
// file, and removing one. Only a regular file is read, links followed: a FIFO, a device or a
// socket at the path is the error "<path> is not a regular file", given at once, never a wait
// for a FIFO's other end nor a read of a device that never ends. A folder is the OS error. Every
// other error is the OS text ("<message> (os error N)").
//
//   std::string blob = QM_TRY(platform::read_regular_file(path));
//   platform::File in = QM_TRY(platform::File::open_for_reading(archive));
//   std::size_t got = QM_TRY(in.read(buf, sizeof buf));   // 0 at the end
//   QM_TRY(platform::refuse_special_file(db_path));       // before a library opens it itself
//   bool removed = QM_TRY(platform::remove_file(path));   // false: nothing was there
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::platform {

// An open file, closed with the object. Files being written come from FileReplacement
// (atomic_file.hpp).
class File {
public:
    // Only a regular file, as above.
    static Result<File> open_for_reading(const std::filesystem::path& path);

    File() = default;  // none open
    // Takes over a handle the backend opened (a descriptor on Linux).
    explicit File(std::intptr_t native_handle) : handle_(native_handle) {}
    ~File();
    File(File&& o) noexcept : handle_(o.release()) {}
    File& operator=(File&& o) noexcept;  // closes the one held before
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool is_open() const { return handle_ != kNone; }
    std::intptr_t native_handle() const { return handle_; }
    std::intptr_t release() {
        const std::intptr_t h = handle_;
        handle_ = kNone;
        return h;
    }

    // Up to `size` bytes from the current position; 0 at the end.
    Result<std::size_t> read(char* buf, std::size_t size);
    // All of `data` at the current position.
    Status write(std::string_view data);
    // To `offset` bytes from the start, and where the next read or write goes.
    Status seek(std::uint64_t offset);
    Result<std::uint64_t> position() const;
    Result<std::uint64_t> size() const;
    // The content written so far reaches the disk.
    Status sync();
    // Closes now and reports the result: a late write error may surface only here.
    Status close();

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
};

Result<std::string> read_regular_file(const std::filesystem::path& path);

// The check of a read without reading: fine when nothing is there, or a regular file or a folder.
// For a file another library opens (SQLite).
Status refuse_special_file(const std::filesystem::path& path);

// Removes the file at `path` (a link itself, not what it points to); false when nothing was
// there. A folder is an error ("Is a directory"), never removed.
Result<bool> remove_file(const std::filesystem::path& path);

}  // namespace quillmar::platform
