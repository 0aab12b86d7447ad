#pragma once
// A whole regular file read into memory of its own, with what the system said of the file when it
// was opened. For files of tens of megabytes that are read again whenever they change (a Wine
// prefix's system.reg): first touching fresh memory costs a fault per page, which for 50 MB came
// to half a second on a virtual machine, against a small part of that with huge pages, so a large
// file's memory is aligned to huge pages and asks for them.
//
//   std::optional<FileBytes> f = read_file_bytes(path);
//   if (f) index(f->text(), f->status().st_mtim);
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace quillmar::platform {

class FileBytes {
public:
    FileBytes() = default;  // no bytes
    ~FileBytes();
    FileBytes(FileBytes&& o) noexcept;
    FileBytes& operator=(FileBytes&& o) noexcept;

    // The bytes read: as many as the file held when it was opened, or fewer if it shrank meanwhile.
    std::string_view text() const { return {data_ ? data_ : "", size_}; }
    const struct stat& status() const { return status_; }

private:
    friend std::optional<FileBytes> read_file_bytes(const std::filesystem::path& path);
    bool reserve(std::size_t capacity);
    void swap(FileBytes& o) noexcept;

    char* map_ = nullptr;
    std::size_t map_bytes_ = 0;
    char* data_ = nullptr;
    std::size_t size_ = 0;
    struct stat status_ {};
};

// None unless `path` is a regular file (links followed) that can be read.
std::optional<FileBytes> read_file_bytes(const std::filesystem::path& path);

}  // namespace quillmar::platform
