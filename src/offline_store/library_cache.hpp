#pragma once
// The cached game library of the active user: the whole list is saved at once (replacing the
// previous one) and read back in the order it was saved; every entry's data is sealed at rest.
//
//   QM_TRY(set_library(store, entries_json));          // "[]" leaves the cache as it is
//   std::vector<std::string> data = QM_TRY(get_library(store));
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "offline_store/offline_db.hpp"
#include "support/result.hpp"

namespace quillmar::offline_store {

// A save of this many rows, or one that takes this long, is logged as slow.
inline constexpr std::size_t kSlowSaveRows = 2000;
inline constexpr std::uint64_t kSlowSaveMs = 500;

Status set_library(OfflineDb& store, std::string_view entries_json);
// Empty with no active user.
Result<std::vector<std::string>> get_library(OfflineDb& store);

}  // namespace quillmar::offline_store
