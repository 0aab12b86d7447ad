/*
 * Replaces a file as a whole: new contents go to a temporary file beside the target, which is then
 * renamed over it, so a reader finds either the old file or the new one. FileReplacement owns that
 * temporary file from begin until commit renames it, and its destructor unlinks it if commit was
 * not reached. The two replace functions differ only in how they fill the descriptor, and share
 * one path through replace_through_temp.
 */
#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/linux/posix_fd.hpp"
#include "support/os_error.hpp"

namespace quillmar::platform {

namespace {

// Writes the temporary file with `fill`, then puts it in place; every failure removes it again.
Status replace_through_temp(const std::filesystem::path& path, const ReplaceOptions& options,
                            const std::function<Status(int fd)>& fill) {
    // A failing step returns early here, and the destructor of `file` then unlinks the temporary
    // file.
    FileReplacement file = QM_TRY(FileReplacement::begin(path, options));
    QM_TRY(fill(fd_of(file.file())));
    return file.commit();
}

}  // namespace

Result<FileReplacement> FileReplacement::begin(const std::filesystem::path& path, ReplaceOptions options) {
    if (options.own_temporary) {
        std::string name = path.string() + ".XXXXXX.part";
        // The 5 is the length of ".part", which mkostemps needs to find the X's before it; it
        // writes the chosen name back into `name`.
        UniqueFd fd(::mkostemps(name.data(), 5, O_CLOEXEC));  // 0600, O_EXCL
        if (!fd.valid()) return err(support::last_os_error_text());
        return FileReplacement(File(fd.release()), path, std::move(name), options.sync_folder);
    }
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    // The ".tmp" name is fixed, so a file left there by an interrupted run is reused and emptied
    // by O_TRUNC.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | (options.owner_only ? O_NOFOLLOW : 0);
    UniqueFd fd = QM_TRY(open_regular_file(tmp, flags, options.others_may_read ? 0644 : 0600));
    FileReplacement file(File(fd.release()), path, std::move(tmp), options.sync_folder);
    // The mode given to open counts only for a file it creates; a leftover one keeps its old mode
    // until this call.
    if (options.owner_only && ::fchmod(fd_of(file.file_), 0600) != 0) return err(support::last_os_error_text());
    return file;
}

FileReplacement::FileReplacement(File file, std::filesystem::path path, std::filesystem::path temp,
                                 bool sync_folder)
    : file_(std::move(file)), path_(std::move(path)), temp_(std::move(temp)), sync_folder_(sync_folder) {}

// `temp_` is emptied in the source because a non-empty one makes its destructor unlink the file
// that now belongs to the new object.
FileReplacement::FileReplacement(FileReplacement&& o) noexcept
    : file_(std::move(o.file_)),
      path_(std::move(o.path_)),
      temp_(std::exchange(o.temp_, {})),
      sync_folder_(o.sync_folder_) {}

FileReplacement::~FileReplacement() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

// Gives the new file the mode of the one it replaces, or 0755 when that cannot be read. It works
// on the open descriptor, so it must come before commit.
Status FileReplacement::keep_program_mode() {
    struct stat st {};
    mode_t mode = 0755;
    if (::stat(path_.c_str(), &st) == 0) mode = st.st_mode & 07777;
    if (::fchmod(fd_of(file_), mode) != 0) return err(support::last_os_error_text());
    return ok_status();
}

// The data is synced before the rename, so that a crash cannot leave the final name on unwritten
// contents. The first error is the one returned.
Status FileReplacement::commit() {
    Status s = file_.sync();
    if (Status closed = file_.close(); !closed && s) s = closed;
    if (s && ::rename(temp_.c_str(), path_.c_str()) != 0) s = err(support::last_os_error_text());
    if (!s) {
        ::unlink(temp_.c_str());
        temp_.clear();
        return s;
    }
    // After the rename the temporary name is no longer ours, so the destructor must not unlink it.
    temp_.clear();
    // Syncing the folder makes the rename itself durable; a failure here is ignored, as the new
    // file is already in place.
    if (sync_folder_) {
        UniqueFd dir(::open(path_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.valid()) (void)::fsync(dir.get());
    }
    return s;
}

Status replace_file_atomically(const std::filesystem::path& path, std::string_view data, ReplaceOptions options) {
    return replace_through_temp(path, options, [data](int fd) { return write_all(fd, data); });
}

Status replace_file_with_copy(const std::filesystem::path& path, const std::filesystem::path& source,
                              ReplaceOptions options) {
    struct stat st {};
    UniqueFd in = QM_TRY(open_regular_file(source, O_RDONLY, 0, &st));
    return replace_through_temp(path, options, [&in, &st, &options](int fd) -> Status {
        // Like a copy, the new file keeps the source's permissions.
        if (!options.owner_only && ::fchmod(fd, st.st_mode & 07777) != 0) return err(support::last_os_error_text());
        char buf[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(in.get(), buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                return err(support::last_os_error_text());
            }
            if (n == 0) return ok_status();
            QM_TRY(write_all(fd, std::string_view(buf, static_cast<std::size_t>(n))));
        }
    });
}

}  // namespace quillmar::platform
