// Files on descriptors: the handle of a File is the descriptor itself.
#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/posix_fd.hpp"
#include "support/os_error.hpp"

namespace quillmar::platform {

namespace {

// File keeps its handle as an intptr_t; here it is narrowed back to the int the system calls take.
int fd_in(std::intptr_t handle) {
    return static_cast<int>(handle);
}

}  // namespace

Result<File> File::open_for_reading(const std::filesystem::path& path) {
    UniqueFd fd = QM_TRY(open_regular_file(path, O_RDONLY));
    // release hands the descriptor over to the File, so that `fd` does not close it on return.
    return File(fd.release());
}

// A close error is lost here; a writer that must know of it calls close first.
File::~File() {
    if (is_open()) ::close(fd_in(handle_));
}

File& File::operator=(File&& o) noexcept {
    // Without this check a self-assignment would close the descriptor and then keep its number.
    if (this != &o) {
        if (is_open()) ::close(fd_in(handle_));
        handle_ = o.release();
    }
    return *this;
}

// May give fewer bytes than asked for, and 0 at the end of the file; a read interrupted by a
// signal is tried again.
Result<std::size_t> File::read(char* buf, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_in(handle_), buf, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return err(support::last_os_error_text());
    }
}

Status File::write(std::string_view data) {
    return write_all(fd_in(handle_), data);
}

Status File::seek(std::uint64_t offset) {
    if (::lseek(fd_in(handle_), static_cast<off_t>(offset), SEEK_SET) < 0)
        return err(support::last_os_error_text());
    return ok_status();
}

Result<std::uint64_t> File::position() const {
    // Moving by 0 from the current place changes nothing and returns the offset.
    const off_t at = ::lseek(fd_in(handle_), 0, SEEK_CUR);
    if (at < 0) return err(support::last_os_error_text());
    return static_cast<std::uint64_t>(at);
}

Result<std::uint64_t> File::size() const {
    struct stat st {};
    if (::fstat(fd_in(handle_), &st) != 0) return err(support::last_os_error_text());
    return static_cast<std::uint64_t>(st.st_size);
}

Status File::sync() {
    if (::fsync(fd_in(handle_)) != 0) return err(support::last_os_error_text());
    return ok_status();
}

Status File::close() {
    // The handle is given up before the call, so the destructor does not close the same number
    // again, even when close reports an error; by then the number may belong to another file.
    if (::close(fd_in(release())) != 0) return err(support::last_os_error_text());
    return ok_status();
}

Result<std::string> read_regular_file(const std::filesystem::path& path) {
    const UniqueFd fd = QM_TRY(open_regular_file(path, O_RDONLY));
    return read_all(fd.get());
}

// A missing file gives false rather than an error; a symbolic link is itself removed, not its
// target.
Result<bool> remove_file(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    return err(support::last_os_error_text());
}

}  // namespace quillmar::platform
