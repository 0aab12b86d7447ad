#include "app_data/app_data_root.hpp"

// Placeholder until the root lands.
namespace quillmar::app_data {

Result<std::filesystem::path> resolve_app_data_root() { return err("Cannot resolve LocalAppData"); }
Result<std::filesystem::path> resolve_secrets_dir() { return err("Cannot resolve LocalAppData"); }
void migrate_legacy_app_data(const std::filesystem::path&) {}

}  // namespace quillmar::app_data
