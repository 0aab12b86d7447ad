/*
 * Puts an instrumented entry point in front of each store operation. Every function here hands
 * instrument_command a command name and a lambda holding the real call, and returns whatever comes
 * back as its own Status or Result. Arguments pass through as given: no validation, locking or
 * conversion takes place at this level, so such rules belong in the functions the lambdas call.
 */
#include "offline_store/offline_commands.hpp"

#include "diagnostics/instrument.hpp"
#include "offline_store/library_cache.hpp"

namespace quillmar::offline_store {

using diagnostics::instrument_command;

Status offline_switch_user(OfflineDb& store, std::optional<std::string_view> user_id) {
    // The lambda borrows store and user_id by reference, so it has to run before this function
    // returns.
    return instrument_command<void>("offline_switch_user", [&] { return switch_user(store, user_id); });
}

Status offline_set_library(OfflineDb& store, std::string_view entries_json) {
    return instrument_command<void>("offline_set_library", [&] { return set_library(store, entries_json); });
}

Result<std::vector<std::string>> offline_get_library(OfflineDb& store) {
    // The template argument is the value type inside the Result; commands that return a Status
    // pass void.
    return instrument_command<std::vector<std::string>>("offline_get_library", [&] { return get_library(store); });
}

Result<std::int64_t> offline_enqueue_telemetry(OfflineDb& store, std::string_view event_type,
                                               std::string_view payload_json) {
    return instrument_command<std::int64_t>("offline_enqueue_telemetry",
                                            [&] { return enqueue_telemetry(store, event_type, payload_json); });
}

Result<std::vector<TelemetryRow>> offline_get_pending_telemetry(OfflineDb& store, std::int64_t limit) {
    return instrument_command<std::vector<TelemetryRow>>("offline_get_pending_telemetry",
                                                         [&] { return get_pending_telemetry(store, limit); });
}

Status offline_mark_telemetry_synced(OfflineDb& store, std::span<const std::int64_t> ids) {
    return instrument_command<void>("offline_mark_telemetry_synced", [&] { return mark_telemetry_synced(store, ids); });
}

Result<TelemetryQueueStatus> offline_telemetry_queue_status(OfflineDb& store) {
    return instrument_command<TelemetryQueueStatus>("offline_telemetry_queue_status",
                                                    [&] { return telemetry_queue_status(store); });
}

}  // namespace quillmar::offline_store
