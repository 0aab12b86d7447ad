#pragma once
// OfflineDb: the managed state of the per-user offline store: one lock around the 32-byte store
// key, the current user id and the open per-user database.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "support/poison_mutex.hpp"

namespace quillmar::offline_store {

using OfflineKey = std::array<std::uint8_t, 32>;

struct OfflineDb {
    explicit OfflineDb(OfflineKey key) : key(key) {}
    support::PoisonMutex lock;
    OfflineKey key;
    std::optional<std::string> current_user;
};

}  // namespace quillmar::offline_store
