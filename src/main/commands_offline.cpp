/*
 * Exposes the offline store to the web UI: switching the user, keeping the library and the play
 * session, and queueing telemetry until it is marked as synced. Every entry takes the managed
 * store first, is logged and runs on Lane::state. For telemetry, the page enqueues events, fetches
 * a limited batch of pending ones, and passes back the ids it has dealt with.
 */
#include "main/command_table.hpp"
#include "offline_store/library_cache.hpp"
#include "offline_store/offline_db.hpp"
#include "offline_store/play_session.hpp"
#include "offline_store/telemetry_queue.hpp"

namespace quillmar::main_app {

// The store's functions are the bodies: each takes the store, then the arguments as read (a
// text or null, absent counting as null, as an optional view; a list of ids as a span).
std::vector<CommandEntry> offline_commands() {
    namespace offline = offline_store;
    // Readers are listed in the order of the function's parameters after the store: eventType
    // "start" with payloadJson "{}" calls enqueue_telemetry(store, "start", "{}"). Both are texts,
    // so swapping the two readers would still compile and store them the wrong way round.
    return {
        {"offline_switch_user", kOfflineStore, Logged::yes,
         bind_command(offline_store_state, arg(read_optional_text, "userId"), offline::switch_user), Lane::state},
        {"offline_set_library", kOfflineStore, Logged::yes,
         bind_command(offline_store_state, arg(read_text, "entriesJson"), offline::set_library), Lane::state},
        {"offline_get_library", kOfflineStore, Logged::yes, bind_command(offline_store_state, offline::get_library),
         Lane::state},
        {"offline_enqueue_telemetry", kOfflineStore, Logged::yes,
         bind_command(offline_store_state, arg(read_text, "eventType"), arg(read_text, "payloadJson"),
                      offline::enqueue_telemetry),
         Lane::state},
        {"offline_get_pending_telemetry", kOfflineStore, Logged::yes,
         bind_command(offline_store_state, arg(read_i64, "limit"), offline::get_pending_telemetry), Lane::state},
        {"offline_mark_telemetry_synced", kOfflineStore, Logged::yes,
         bind_command(offline_store_state, arg(read_i64_list, "ids"), offline::mark_telemetry_synced), Lane::state},
        {"offline_telemetry_queue_status", kOfflineStore, Logged::yes,
         bind_command(offline_store_state, offline::telemetry_queue_status), Lane::state},
        {"offline_set_play_session", kOfflineStore, Logged::yes,
         bind_command(offline_store_state, arg(read_optional_text, "sessionJson"), offline::set_play_session),
         Lane::state},
        {"offline_get_play_session", kOfflineStore, Logged::yes,
         bind_command(offline_store_state, offline::get_play_session), Lane::state},
    };
}

}  // namespace quillmar::main_app
