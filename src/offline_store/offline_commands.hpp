#pragma once
// The command functions of the eight offline commands: each records itself as the last
// invoked command, times its body and writes invoke_ok / invoke_slow / invoke_failed.
//
//   auto r = offline_set_library(store, entries_json);   // Status, error text for the page
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "offline_store/offline_db.hpp"
#include "offline_store/telemetry_queue.hpp"
#include "support/result.hpp"

namespace quillmar::offline_store {

Status offline_switch_user(OfflineDb& store, std::optional<std::string_view> user_id);
Status offline_set_library(OfflineDb& store, std::string_view entries_json);
Result<std::vector<std::string>> offline_get_library(OfflineDb& store);
Result<std::int64_t> offline_enqueue_telemetry(OfflineDb& store, std::string_view event_type,
                                               std::string_view payload_json);
Result<std::vector<TelemetryRow>> offline_get_pending_telemetry(OfflineDb& store, std::int64_t limit);
Status offline_mark_telemetry_synced(OfflineDb& store, std::span<const std::int64_t> ids);
Result<TelemetryQueueStatus> offline_telemetry_queue_status(OfflineDb& store);

}  // namespace quillmar::offline_store
