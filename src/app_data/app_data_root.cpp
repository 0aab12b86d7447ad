#include "app_data/app_data_root.hpp"

#include <atomic>
#include <mutex>
#include <system_error>

#include "platform/app_data_dir.hpp"
#include "support/os_error.hpp"

namespace quillmar::app_data {

namespace {
constexpr const char* kRootName = "Quillmar";
constexpr const char* kLegacyName = "com.quillmar.desktop";

// Whether this run has tried the move yet; a mutex rather than a once flag so that tests can
// start afresh.
std::mutex g_migration_lock;
std::atomic<bool> g_migration_tried{false};

void migrate_app_data_once() {
    if (g_migration_tried.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> guard(g_migration_lock);
    if (g_migration_tried.load(std::memory_order_relaxed)) return;
    // Marked only once the move is over: no caller may create the new root before it.
    if (auto base = platform::local_app_data_dir()) migrate_legacy_app_data(*base);
    g_migration_tried.store(true, std::memory_order_release);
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
    migrate_app_data_once();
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

void reset_app_data_gate_for_tests() {
    std::lock_guard<std::mutex> guard(g_migration_lock);
    g_migration_tried.store(false, std::memory_order_release);
}

}  // namespace quillmar::app_data
