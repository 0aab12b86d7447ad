#include "commands/secrets_store/secret_files.hpp"

#include <array>
#include <cstdint>
#include <system_error>

#include "app_data/app_data_root.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file.hpp"
#include "platform/folder_lock.hpp"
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
    std::error_code ec;
    (void)std::filesystem::status(path, ec);
    if (!ec) return true;
    if (ec == std::errc::no_such_file_or_directory) return false;
    return err(support::os_error_text(ec));
}

Result<std::string> read_sealed_file(const std::filesystem::path& path) {
    // A FIFO would hold the read until someone opened its other end, a device would never end.
    const std::string blob = QM_TRY(platform::read_regular_file(path));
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
    // Held across read and write, so that two first starts at the same moment make one key
    // between them: the second waits, then reads the key the first one made.
    const platform::FolderLock lock = QM_TRY(platform::lock_folder(dir));
    std::optional<std::string> stored = QM_TRY(read_key_blob(name));
    if (stored && stored->size() == wanted_len) return std::move(*stored);
    std::string fresh = new_uuid_key(wanted_len);
    QM_TRY(write_key_blob(name, fresh));
    return fresh;
}

}  // namespace quillmar::commands::secrets_store
