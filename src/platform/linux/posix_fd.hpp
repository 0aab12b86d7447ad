#pragma once
// An owned POSIX file descriptor, reading or writing the whole of one, and opening a file only
// when it is a regular one. For the backends, which work on descriptors themselves (the key
// files, /proc, the single-instance socket); portable code has platform/file.hpp and
// atomic_file.hpp.
//
//   platform::UniqueFd fd = QM_TRY(platform::open_regular_file(path, O_RDONLY));
//   std::string content = QM_TRY(platform::read_all(fd.get()));
//   QM_TRY(platform::write_all(out.get(), bytes));
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file.hpp"
#include "support/result.hpp"

namespace quillmar::platform {

// The descriptor of a File the Linux backend opened.
inline int fd_of(const File& file) { return static_cast<int>(file.native_handle()); }

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd& operator=(UniqueFd&& o) noexcept;  // closes the one held before
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    // Closes now and reports the result: a late write error may surface only here.
    bool close();

private:
    int fd_;
};

// Opens `path` as open(2) does with `flags` (close-on-exec always), links followed, but only a
// regular file: a FIFO, a device or a socket there is the error "<path> is not a regular file",
// given at once; the open never waits for a FIFO's other end. A folder is the OS error as
// before. `status`, when given, receives the opened file's metadata.
Result<UniqueFd> open_regular_file(const std::filesystem::path& path, int flags, mode_t mode = 0600,
                                   struct stat* status = nullptr);

// Reads to the end, resuming after interruptions. The error is the OS text.
Result<std::string> read_all(int fd);

// Writes all of `data`, resuming after interruptions and short writes. The error is the OS text.
Status write_all(int fd, std::string_view data);

// The same on a socket, where a peer that has gone is an error (EPIPE), not a SIGPIPE that
// ends the program.
Status send_all(int fd, std::string_view data);

}  // namespace quillmar::platform
