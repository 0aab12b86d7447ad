#include "commands/secrets_store/secret_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "app_data/app_data_root.hpp"
#include "platform/atomic_file.hpp"
#include "platform/posix_fd.hpp"
#include "platform/random.hpp"
#include "platform/user_sealer.hpp"
#include "support/os_error.hpp"
#include "support/uuid.hpp"

namespace quillmar::commands::secrets_store {

namespace {

constexpr const char* kInvalidBlobKey = "Invalid blob key";

Result<std::filesystem::path> path_in_secrets(std::string_view name) {
    std::filesystem::path dir = QM_TRY(app_data::resolve_secrets_dir());
    return dir / (std::string(name) + ".bin");
}

Status check_blob_name(std::string_view name) {
    if (name != kOfflineKeyName) return err(kInvalidBlobKey);
    return ok_status();
}

// An exclusive lock on the secrets folder for the lifetime of the object, so that two first
// starts at the same moment make one key between them.
class FolderLock {
public:
    static Result<FolderLock> take(const std::filesystem::path& dir) {
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return err(support::last_os_error_text());
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            std::string e = support::last_os_error_text();
            ::close(fd);
            return err(e);
        }
        return FolderLock(fd);
    }
    FolderLock(FolderLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    FolderLock& operator=(FolderLock&&) = delete;
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_;
};

std::string new_uuid_key(std::size_t wanted_len) {
    std::string value;
    value.reserve(wanted_len + 16);
    while (value.size() < wanted_len) {
        std::array<std::uint8_t, 16> random{};
        platform::random_bytes(random.data(), random.size());
        auto uuid = support::uuid_v4_bytes(random);
        value.append(reinterpret_cast<const char*>(uuid.data()), uuid.size());
    }
    value.resize(wanted_len);
    return value;
}

}  // namespace

Result<std::filesystem::path> key_blob_path(std::string_view name) { return path_in_secrets(name); }

Result<std::filesystem::path> secret_file_path(std::string_view name) { return path_in_secrets(name); }

Result<bool> sealed_file_exists(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return true;
    if (errno == ENOENT) return false;
    return err(support::last_os_error_text());
}

Result<std::string> read_sealed_file(const std::filesystem::path& path) {
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return err(support::last_os_error_text());
    std::string blob;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(support::last_os_error_text());
        }
        if (n == 0) break;
        blob.append(buf, static_cast<std::size_t>(n));
    }
    return platform::unseal_for_user(blob);
}

Status write_secret_file(const std::filesystem::path& path, std::string_view bytes) {
    std::string blob = QM_TRY(platform::seal_for_user(bytes));
    // The folder is flushed too: a lost rename after a crash would bring back the old value.
    return platform::replace_file_atomically(path, blob, {.owner_only = true, .sync_folder = true});
}

Result<std::optional<std::string>> read_key_blob(std::string_view name) {
    QM_TRY(check_blob_name(name));
    std::filesystem::path path = QM_TRY(key_blob_path(name));
    if (!QM_TRY(sealed_file_exists(path))) return std::optional<std::string>{};
    std::string plain = QM_TRY(read_sealed_file(path));
    if (plain.empty()) return std::optional<std::string>{};
    return std::optional<std::string>(std::move(plain));
}

Status write_key_blob(std::string_view name, std::string_view bytes) {
    QM_TRY(check_blob_name(name));
    std::filesystem::path path = QM_TRY(key_blob_path(name));
    return write_secret_file(path, bytes);
}

Result<std::string> get_or_create_secret(std::string_view name, std::size_t wanted_len) {
    QM_TRY(check_blob_name(name));
    std::filesystem::path dir = QM_TRY(app_data::resolve_secrets_dir());
    // Held across read and write: a second start waits, then reads the key the first one made.
    FolderLock lock = QM_TRY(FolderLock::take(dir));
    std::optional<std::string> stored = QM_TRY(read_key_blob(name));
    if (stored && stored->size() == wanted_len) return std::move(*stored);
    std::string fresh = new_uuid_key(wanted_len);
    QM_TRY(write_key_blob(name, fresh));
    return fresh;
}

}  // namespace quillmar::commands::secrets_store
