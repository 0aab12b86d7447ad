#pragma once
// The one open play session of the active user, kept so that a later page, or a later run of the
// program, can go on with it. The page's text is opaque here and sealed at rest; beside it the
// store keeps the machine's monotonic time of the save and the boot it was made in, so a reader
// learns how long ago that was, or that the machine has started again since.
//
//   QM_TRY(set_play_session(store, session_json));   // replaces the one stored
//   QM_TRY(set_play_session(store, std::nullopt));   // removes it
//   std::optional<StoredPlaySession> s = QM_TRY(get_play_session(store));   // none: nothing stored
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "offline_store/offline_db.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace quillmar::offline_store {

// The largest session text stored, in bytes.
inline constexpr std::size_t kMaxPlaySessionBytes = std::size_t{1} << 20;

struct StoredPlaySession {
    std::string session_json;
    // Whole milliseconds of the monotonic clock since the save; none when the save was made in
    // another boot of the machine (or the boot cannot be told).
    std::optional<std::int64_t> since_saved_ms;
};

// {sessionJson, sinceSavedMs}, in that order.
OrderedJson to_json(const StoredPlaySession& session);

// Fails with "No active offline user" when no user is active, and refuses a text over
// kMaxPlaySessionBytes.
Status set_play_session(OfflineDb& store, std::optional<std::string_view> session_json);
// None when nothing is stored or no user is active.
Result<std::optional<StoredPlaySession>> get_play_session(OfflineDb& store);

}  // namespace quillmar::offline_store
