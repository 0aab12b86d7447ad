#pragma once
// OfflineDb: the managed state of the per-user offline store: one lock around the 32-byte store
// key, the current user id and the open per-user database.
//
//   OfflineDb db(key);                       // no user, no database, no file touched
//   QM_TRY(switch_user(db, "user-42"));      // opens <root>/users/user-42/quillmar_offline.db
//   QM_TRY(switch_user(db, std::nullopt));   // closes it again
//
// Every operation on the store takes `lock` first and holds it to the end, log records
// included (the store lock, then the diagnostics lock; never the other way round).
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "offline_store/sqlite.hpp"
#include "support/poison_mutex.hpp"
#include "support/result.hpp"

namespace quillmar::offline_store {

using OfflineKey = std::array<std::uint8_t, 32>;

inline constexpr const char* kNoActiveUserText = "No active offline user";
inline constexpr const char* kDbFileName = "quillmar_offline.db";
inline constexpr const char* kBackupExtension = ".db.bak";
inline constexpr const char* kLegacyMarkerRelative = "settings/offline_legacy_migrated";
inline constexpr std::size_t kMaxUserIdBytes = 128;

struct OfflineDb {
    explicit OfflineDb(OfflineKey key) : key(key) {}
    support::PoisonMutex lock;
    OfflineKey key;
    // Both present or both absent: set together by a successful switch, cleared together.
    std::optional<std::string> current_user;
    std::optional<sqlite::Connection> db;
};

// Trimmed id of ASCII letters, digits, "-" and "_", 1 to 128 bytes.
Result<std::string> validate_user_id(std::string_view id);
// root/users/<id>/quillmar_offline.db; the user's folder is created, the file is not.
Result<std::filesystem::path> user_db_path(std::string_view id);
// Writes "1" to root/settings/offline_legacy_migrated.
Status write_legacy_migration_marker();
// `path` with its extension "db" replaced by "db.bak".
std::filesystem::path backup_path_of(const std::filesystem::path& db_path);

// Makes `user_id` the active user (opening its database), or clears the active user when
// none is given. A failed switch leaves the previous user active.
Status switch_user(OfflineDb& store, std::optional<std::string_view> user_id);

// Whole Unix epoch milliseconds of the wall clock; 0 before 1970.
std::int64_t now_unix_ms();

}  // namespace quillmar::offline_store
