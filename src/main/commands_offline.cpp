#include "main/command_table.hpp"
#include "offline_store/library_cache.hpp"
#include "offline_store/offline_db.hpp"
#include "offline_store/play_session.hpp"
#include "offline_store/telemetry_queue.hpp"

namespace quillmar::main_app {

namespace offline = offline_store;

namespace {

CommandResult rows_reply(Result<std::vector<offline::TelemetryRow>> rows) {
    if (!rows) return std::move(rows).take_error();
    OrderedJson out = OrderedJson::array();
    for (const auto& row : *rows) out.push_back(offline::to_json(row));
    return out;
}

CommandResult status_reply(Result<offline::TelemetryQueueStatus> status) {
    if (!status) return std::move(status).take_error();
    return offline::to_json(*status);
}

CommandResult play_session_reply(Result<std::optional<offline::StoredPlaySession>> session) {
    if (!session) return std::move(session).take_error();
    return *session ? offline::to_json(**session) : OrderedJson(nullptr);
}

// The bind of a command on the offline store: the body gets the store, and the value of the one
// argument it reads, if any.
template <class Body>
auto on_store(Body body) {
    return [body](const CommandArgs&, const CommandContext& ctx) -> BoundCommand {
        return CommandBody([db = ctx.offline_db, body] { return body(*db); });
    };
}

template <class Read, class Body>
auto on_store(Read read, std::string_view key, Body body) {
    return [read, key, body](const CommandArgs& args, const CommandContext& ctx) -> BoundCommand {
        auto value = QM_TRY(read(args, key));
        return CommandBody([db = ctx.offline_db, value = std::move(value), body] { return body(*db, value); });
    };
}

// The bind of a command whose one argument is a text or null (absent counts as null).
auto on_store_optional_text(std::string_view key, Status (*body)(offline::OfflineDb&, std::optional<std::string_view>)) {
    return on_store(read_optional_text, key, [body](offline::OfflineDb& db, const std::optional<std::string>& text) {
        std::optional<std::string_view> view;
        if (text) view = *text;
        return to_reply(body(db, view));
    });
}

}  // namespace

std::vector<CommandEntry> offline_commands() {
    return {
        {"offline_switch_user", kOfflineStore, Logged::yes, on_store_optional_text("userId", offline::switch_user),
         Lane::state},
        {"offline_set_library", kOfflineStore, Logged::yes,
         on_store(read_text, "entriesJson",
                  [](offline::OfflineDb& db, const std::string& entries) {
                      return to_reply(offline::set_library(db, entries));
                  }),
         Lane::state},
        {"offline_get_library", kOfflineStore, Logged::yes,
         on_store([](offline::OfflineDb& db) { return to_reply(offline::get_library(db)); }), Lane::state},
        {"offline_enqueue_telemetry", kOfflineStore, Logged::yes,
         [](const CommandArgs& args, const CommandContext& ctx) -> BoundCommand {
             std::string event_type = QM_TRY(read_text(args, "eventType"));
             std::string payload = QM_TRY(read_text(args, "payloadJson"));
             return [db = ctx.offline_db, event_type, payload] {
                 return to_reply(offline::enqueue_telemetry(*db, event_type, payload));
             };
         },
         Lane::state},
        {"offline_get_pending_telemetry", kOfflineStore, Logged::yes,
         on_store(read_i64, "limit",
                  [](offline::OfflineDb& db, std::int64_t limit) {
                      return rows_reply(offline::get_pending_telemetry(db, limit));
                  }),
         Lane::state},
        {"offline_mark_telemetry_synced", kOfflineStore, Logged::yes,
         on_store(read_i64_list, "ids",
                  [](offline::OfflineDb& db, const std::vector<std::int64_t>& ids) {
                      return to_reply(offline::mark_telemetry_synced(db, ids));
                  }),
         Lane::state},
        {"offline_telemetry_queue_status", kOfflineStore, Logged::yes,
         on_store([](offline::OfflineDb& db) { return status_reply(offline::telemetry_queue_status(db)); }),
         Lane::state},
        {"offline_set_play_session", kOfflineStore, Logged::yes,
         on_store_optional_text("sessionJson", offline::set_play_session), Lane::state},
        {"offline_get_play_session", kOfflineStore, Logged::yes,
         on_store([](offline::OfflineDb& db) { return play_session_reply(offline::get_play_session(db)); }),
         Lane::state},
    };
}

}  // namespace quillmar::main_app
