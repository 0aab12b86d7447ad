#include "platform/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/posix_fd.hpp"
#include "support/os_error.hpp"

namespace quillmar::platform {

namespace {
constexpr mode_t kPrivateFile = 0600;
}  // namespace

std::FILE* open_private_file(const std::filesystem::path& path, FileOpen how) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (how == FileOpen::append ? O_APPEND : O_TRUNC);
    UniqueFd fd(::open(path.c_str(), flags, kPrivateFile));
    if (!fd.valid()) return nullptr;
    std::FILE* f = ::fdopen(fd.get(), how == FileOpen::append ? "ab" : "wb");
    if (f) {
        fd.release();  // the stream owns it now
        return f;
    }
    const int e = errno;  // the caller reads why fdopen failed, not how the close went
    (void)fd.close();
    errno = e;
    return nullptr;
}

Status append_whole(const std::filesystem::path& path, std::string_view data) {
    struct stat st {};
    UniqueFd fd = QM_TRY(open_regular_file(path, O_WRONLY | O_CREAT | O_APPEND, kPrivateFile, &st));
    // A file others may read (left by an older version, or copied in) is the user's alone from
    // its next line on. Where the file system keeps no modes (a disk of another system behind a
    // link), the line is written all the same.
    if ((st.st_mode & 077) != 0) (void)::fchmod(fd.get(), kPrivateFile);
    // Its own loop, not write_all: it has to know where its first byte landed to cut a short
    // write back off.
    off_t start = -1;  // where our first byte landed
    std::size_t done = 0;
    int error = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd.get(), data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) {
            error = ENOSPC;
            break;
        }
        if (start < 0) start = ::lseek(fd.get(), 0, SEEK_CUR) - n;
        done += static_cast<std::size_t>(n);
    }
    // Cutting the fragment off needs no room on the disk; if even that fails the error stands.
    if (error && start >= 0) (void)::ftruncate(fd.get(), start);
    if (!fd.close() && !error) error = errno;
    if (error) return err(support::os_error_text(error));
    return ok_status();
}

Status create_private_file(const std::filesystem::path& path) {
    QM_TRY(open_regular_file(path, O_WRONLY | O_CREAT, kPrivateFile));
    return ok_status();
}

Status sync_file(std::FILE* file) {
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) return err(support::last_os_error_text());
    return ok_status();
}

}  // namespace quillmar::platform
