// flock(2) on the folder itself: the lock goes with the open folder, so a program that ends,
// however it ends, lets it go.
#include "platform/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/linux/posix_fd.hpp"
#include "support/os_error.hpp"

namespace quillmar::platform {

Result<FolderLock> lock_folder(const std::filesystem::path& dir) {
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return err(support::last_os_error_text());
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return err(support::last_os_error_text());
    }
    return FolderLock(File(fd.release()));
}

}  // namespace quillmar::platform
