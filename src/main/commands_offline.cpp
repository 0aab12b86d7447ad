#include "main/command_table.hpp"
#include "offline_store/library_cache.hpp"
#include "offline_store/offline_db.hpp"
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

}  // namespace

std::vector<CommandEntry> offline_commands() {
    return {
        {"offline_switch_user", kOfflineStore, Logged::yes,
         [](const CommandArgs& args, const CommandContext& ctx) -> BoundCommand {
             std::optional<std::string> user_id = QM_TRY(read_optional_text(args, "userId"));
             return [db = ctx.offline_db, user_id] {
                 std::optional<std::string_view> id;
                 if (user_id) id = *user_id;
                 return to_reply(offline::switch_user(*db, id));
             };
         },
         Lane::state},
        {"offline_set_library", kOfflineStore, Logged::yes,
         [](const CommandArgs& args, const CommandContext& ctx) -> BoundCommand {
             std::string entries = QM_TRY(read_text(args, "entriesJson"));
             return [db = ctx.offline_db, entries] { return to_reply(offline::set_library(*db, entries)); };
         },
         Lane::state},
        {"offline_get_library", kOfflineStore, Logged::yes,
         [](const CommandArgs&, const CommandContext& ctx) -> BoundCommand {
             return [db = ctx.offline_db] { return to_reply(offline::get_library(*db)); };
         },
         Lane::state},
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
         [](const CommandArgs& args, const CommandContext& ctx) -> BoundCommand {
             std::int64_t limit = QM_TRY(read_i64(args, "limit"));
             return [db = ctx.offline_db, limit] { return rows_reply(offline::get_pending_telemetry(*db, limit)); };
         },
         Lane::state},
        {"offline_mark_telemetry_synced", kOfflineStore, Logged::yes,
         [](const CommandArgs& args, const CommandContext& ctx) -> BoundCommand {
             std::vector<std::int64_t> ids = QM_TRY(read_i64_list(args, "ids"));
             return [db = ctx.offline_db, ids] { return to_reply(offline::mark_telemetry_synced(*db, ids)); };
         },
         Lane::state},
        {"offline_telemetry_queue_status", kOfflineStore, Logged::yes,
         [](const CommandArgs&, const CommandContext& ctx) -> BoundCommand {
             return [db = ctx.offline_db] { return status_reply(offline::telemetry_queue_status(*db)); };
         },
         Lane::state},
    };
}

}  // namespace quillmar::main_app
