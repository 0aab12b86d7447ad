#pragma once
// An owned POSIX file descriptor, and writing a whole buffer to one. For the code that works on
// descriptors itself (the key files, the update download); plain file jobs have their own
// headers (atomic_file.hpp).
//
//   platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
//   if (!fd.valid()) return err(support::last_os_error_text());
//   QM_TRY(platform::write_all(out.get(), bytes));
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
    UniqueFd& operator=(UniqueFd&&) = delete;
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

// Writes all of `data`, resuming after interruptions and short writes. The error is the OS text.
Status write_all(int fd, std::string_view data);

}  // namespace quillmar::platform
