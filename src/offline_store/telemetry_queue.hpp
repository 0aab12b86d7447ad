#pragma once
// The queue of play-session events of the active user, waiting to be sent to the service.
// Payloads are sealed at rest; rows are never deleted, only marked sent.
//
//   std::int64_t id = QM_TRY(enqueue_telemetry(store, "heartbeat", payload));
//   auto rows = QM_TRY(get_pending_telemetry(store, 50));   // oldest first; -1: all, 0: none
//   QM_TRY(mark_telemetry_synced(store, {id}));
//   TelemetryQueueStatus s = QM_TRY(telemetry_queue_status(store));
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "offline_store/offline_db.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace quillmar::offline_store {

// From this depth on the queue's records are warnings.
inline constexpr std::int64_t kWarnPendingDepth = 100;

struct TelemetryRow {
    std::int64_t id = 0;
    std::string event_type;
    std::string payload_json;  // unsealed
    std::int64_t created_at = 0;
};

struct TelemetryQueueStatus {
    std::int64_t pending = 0;
    // Now minus the oldest pending row's time; negative after the clock was set back.
    std::optional<std::int64_t> oldest_pending_age_ms;
};

// {id, eventType, payloadJson, createdAt} and {pending, oldestPendingAgeMs}, in that order.
OrderedJson to_json(const TelemetryRow& row);
OrderedJson to_json(const TelemetryQueueStatus& status);

Result<std::int64_t> enqueue_telemetry(OfflineDb& store, std::string_view event_type, std::string_view payload);
Result<std::vector<TelemetryRow>> get_pending_telemetry(OfflineDb& store, std::int64_t limit);
Status mark_telemetry_synced(OfflineDb& store, std::span<const std::int64_t> ids);
// The status of the open database (the caller holds the lock).
Result<TelemetryQueueStatus> queue_status(sqlite::Connection& db);
// Locks the store; with no active user the queue reads as empty.
Result<TelemetryQueueStatus> telemetry_queue_status(OfflineDb& store);

}  // namespace quillmar::offline_store
