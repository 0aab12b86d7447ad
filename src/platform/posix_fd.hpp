#pragma once
// An owned POSIX file descriptor, and reading or writing the whole of one. For the code that
// works on descriptors itself (the key files, /proc, the single-instance socket); plain file
// jobs have their own headers (atomic_file.hpp).
//
//   platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
//   if (!fd.valid()) return err(support::last_os_error_text());
//   std::string content = QM_TRY(platform::read_all(fd.get()));
//   QM_TRY(platform::write_all(out.get(), bytes));
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::platform {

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

// Reads to the end, resuming after interruptions. The error is the OS text.
Result<std::string> read_all(int fd);

// Writes all of `data`, resuming after interruptions and short writes. The error is the OS text.
Status write_all(int fd, std::string_view data);

// The same on a socket, where a peer that has gone is an error (EPIPE), not a SIGPIPE that
// ends the program.
Status send_all(int fd, std::string_view data);

}  // namespace quillmar::platform
