#include "app_data/app_data_root.hpp"

#include <mutex>
#include <system_error>

#include "platform/app_data_dir.hpp"
#include "support/os_error.hpp"

namespace quillmar::app_data {

namespace {
constexpr const char* kRootName = "Quillmar";
constexpr const char* kLegacyName = "com.quillmar.desktop";

void migrate_app_data_once() {
    auto base = platform::local_app_data_dir();
    if (!base) return;
    migrate_legacy_app_data(*base);
}
}  // namespace

void migrate_legacy_app_data(const std::filesystem::path& local_app_data) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = local_app_data / kRootName;
    if (fs::exists(fs::status(target, ec))) return;
    const fs::path legacy = local_app_data / kLegacyName;
    if (!fs::exists(fs::status(legacy, ec))) return;
    // One rename of the whole folder; a failure leaves the old folder where it is and the
    // caller starts with a new, empty root.
    fs::rename(legacy, target, ec);
}

void move_folder_once(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec)) || !fs::is_directory(fs::symlink_status(from, ec))) return;
    if (!platform::create_private_dir_all(to.parent_path())) return;
    fs::rename(from, to, ec);
}

Result<std::filesystem::path> resolve_app_data_root() {
    static std::once_flag gate;
    std::call_once(gate, migrate_app_data_once);
    auto base = platform::local_app_data_dir();
    if (!base) return err("Cannot resolve LocalAppData");
    std::filesystem::path root = *base / kRootName;
    QM_TRY(platform::create_private_dir_all(root));
    return root;
}

Result<std::filesystem::path> resolve_secrets_dir() { return resolve_app_data_dir("secrets"); }

Result<std::filesystem::path> resolve_app_data_dir(const std::filesystem::path& relative) {
    const std::filesystem::path root = QM_TRY(resolve_app_data_root());
    std::filesystem::path dir = root / relative;
    QM_TRY(platform::create_private_dir_all(dir, root));
    return dir;
}

}  // namespace quillmar::app_data
