// launch_game and the process checks: argument decoding and the bodies.
#include "commands/launch/launch_game.hpp"
#include "commands/launch/launch_payload.hpp"
#include "main/command_table.hpp"
#include "main/local_launch_consent.hpp"
#include "play_session_watch/play_session_check.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"

namespace quillmar::main_app {

namespace {

using process_snapshot::ProcessSnapshotCache;

Result<ProcessSnapshotCache*> snapshot_cache(const CommandContext& ctx) {
    if (!ctx.snapshot_cache) return err("state not managed for field `cache` on command: ProcessSnapshotCache");
    return ctx.snapshot_cache;
}

}  // namespace

std::vector<CommandEntry> game_commands() {
    return {
        // Asynchronous: a local launch may wait for the user's answer in a dialog on the main thread.
        {"launch_game", kLaunchGame, Logged::yes,
         [](const CommandArgs& args, const CommandContext& ctx) -> BoundCommand {
             auto payload = QM_TRY(read_record_arg<commands::launch::LaunchPayload>(args, "payload", commands::launch::decode_launch_payload));
             return [payload = std::move(payload), app = ctx.app]() -> CommandResult {
                 return commands::launch::to_json(QM_TRY(commands::launch::launch_game(payload, device_launch_consent(app))));
             };
         },
         // A local program may wait for the user's answer in the shell's dialog: its own lane,
         // so URLs and folders still open meanwhile.
         Lane::launches},
        {"is_process_running", kLaunchGame, Logged::yes,
         // The check answers a plain bool: the command never fails.
         one_argument(read_u32, "pid",
                      [](std::uint32_t pid) {
                          return CommandResult(OrderedJson(process_snapshot::is_process_running(pid)));
                      }),
         Lane::processes},
        {"is_executable_path_running", kLaunchGame, Logged::yes,
         [](const CommandArgs& args, const CommandContext& ctx) -> BoundCommand {
             ProcessSnapshotCache* cache = QM_TRY(snapshot_cache(ctx));
             std::string path = QM_TRY(read_text(args, "path"));
             return [cache, path] { return to_reply(process_snapshot::check_executable_path_running(*cache, path)); };
         },
         Lane::processes},
        {"check_local_play_session", kLocalGameChecks, Logged::yes,
         [](const CommandArgs& args, const CommandContext& ctx) -> BoundCommand {
             ProcessSnapshotCache* cache = QM_TRY(snapshot_cache(ctx));
             play_session_watch::PlaySessionRequest request;
             request.root_pid = QM_TRY(read_u32(args, "rootPid"));
             request.watch_path = QM_TRY(read_optional_text(args, "watchPath"));
             request.known_exe_paths = QM_TRY(read_text_list(args, "knownExePaths"));
             request.known_pids = QM_TRY(read_u32_list(args, "knownPids"));
             return [cache, request] {
                 return CommandResult(
                     play_session_watch::to_json(play_session_watch::check_local_play_session(*cache, request)));
             };
         },
         Lane::processes},
    };
}

}  // namespace quillmar::main_app
