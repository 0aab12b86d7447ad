#include "main/command_table.hpp"
#include "offline_store/offline_commands.hpp"

namespace quillmar::main_app {

namespace offline = offline_store;

namespace {

using Run = std::optional<CommandResult>;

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
        {"offline_switch_user", kOfflineStore,
         [](const CommandArgs& args, CommandContext& ctx) -> Run {
             auto user_id = read_optional_text(args, "userId");
             if (!user_id) return CommandResult(std::move(user_id).take_error());
             std::optional<std::string_view> id;
             if (*user_id) id = **user_id;
             return to_reply(offline::offline_switch_user(*ctx.offline_db, id));
         }},
        {"offline_set_library", kOfflineStore,
         [](const CommandArgs& args, CommandContext& ctx) -> Run {
             auto entries = read_text(args, "entriesJson");
             if (!entries) return CommandResult(std::move(entries).take_error());
             return to_reply(offline::offline_set_library(*ctx.offline_db, *entries));
         }},
        {"offline_get_library", kOfflineStore,
         [](const CommandArgs&, CommandContext& ctx) -> Run {
             auto data = offline::offline_get_library(*ctx.offline_db);
             if (!data) return CommandResult(std::move(data).take_error());
             return CommandResult(OrderedJson(*data));
         }},
        {"offline_enqueue_telemetry", kOfflineStore,
         [](const CommandArgs& args, CommandContext& ctx) -> Run {
             auto event_type = read_text(args, "eventType");
             if (!event_type) return CommandResult(std::move(event_type).take_error());
             auto payload = read_text(args, "payloadJson");
             if (!payload) return CommandResult(std::move(payload).take_error());
             return to_reply(offline::offline_enqueue_telemetry(*ctx.offline_db, *event_type, *payload));
         }},
        {"offline_get_pending_telemetry", kOfflineStore,
         [](const CommandArgs& args, CommandContext& ctx) -> Run {
             auto limit = read_i64(args, "limit");
             if (!limit) return CommandResult(std::move(limit).take_error());
             return rows_reply(offline::offline_get_pending_telemetry(*ctx.offline_db, *limit));
         }},
        {"offline_mark_telemetry_synced", kOfflineStore,
         [](const CommandArgs& args, CommandContext& ctx) -> Run {
             auto ids = read_i64_list(args, "ids");
             if (!ids) return CommandResult(std::move(ids).take_error());
             return to_reply(offline::offline_mark_telemetry_synced(*ctx.offline_db, *ids));
         }},
        {"offline_telemetry_queue_status", kOfflineStore,
         [](const CommandArgs&, CommandContext& ctx) -> Run {
             return status_reply(offline::offline_telemetry_queue_status(*ctx.offline_db));
         }},
    };
}

}  // namespace quillmar::main_app
