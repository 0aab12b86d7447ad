#pragma once
// The application-data root: "Quillmar" in the user's local application-data folder, created on
// demand. The first call of a run moves the folder of older versions ("com.quillmar.desktop")
// into its place when "Quillmar" does not exist yet.
//
//   auto root = app_data::resolve_app_data_root();   // Result<path>, never cached
//   auto secrets = app_data::resolve_secrets_dir();  // root/secrets, created
//   auto users = app_data::resolve_app_data_dir("users/abc");  // each folder private (0700)
#include <filesystem>

#include "support/result.hpp"

namespace quillmar::app_data {

Result<std::filesystem::path> resolve_app_data_root();
Result<std::filesystem::path> resolve_secrets_dir();
// root/`relative`, created with every folder between; each is readable by the user only, also
// one that an earlier version left readable by others.
Result<std::filesystem::path> resolve_app_data_dir(const std::filesystem::path& relative);
// Moves the folder `from` to `to` (its parents created private) when `to` does not exist yet;
// failures are dropped. For the web view's storage of earlier runs, kept outside the root.
void move_folder_once(const std::filesystem::path& from, const std::filesystem::path& to);
// Moves local_app_data/"com.quillmar.desktop" to local_app_data/"Quillmar" when only the older
// folder exists; failures are dropped.
void migrate_legacy_app_data(const std::filesystem::path& local_app_data);

// For tests only: the next resolve_app_data_root tries the move again, as the first call of a
// run does.
void reset_app_data_gate_for_tests();

}  // namespace quillmar::app_data
