// launch_game and the process checks: argument decoding and the instrumented command functions.
#include "commands/launch/launch_game.hpp"
#include "commands/launch/launch_payload.hpp"
#include "main/command_table.hpp"
#include "play_session_watch/play_session_check.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"

namespace quillmar::main_app {

namespace {

using process_snapshot::ProcessSnapshotCache;

Result<ProcessSnapshotCache*> snapshot_cache(const CommandContext& ctx) {
    if (!ctx.snapshot_cache) return err("state not managed for field `cache` on command: ProcessSnapshotCache");
    return ctx.snapshot_cache;
}

CommandResult launch_game(const CommandArgs& args, launch::LaunchPayload payload) {
    return logged<OrderedJson>(args, [&]() -> CommandResult {
        return launch::to_json(QM_TRY(launch::launch_game(std::move(payload))));
    });
}

CommandResult is_process_running(const CommandArgs& args, std::uint32_t pid) {
    Result<bool> r = logged<bool>(args, [&]() -> Result<bool> { return process_snapshot::is_process_running(pid); });
    return OrderedJson(r.ok() && *r);
}

CommandResult is_executable_path_running(const CommandArgs& args, ProcessSnapshotCache& cache, const std::string& path) {
    return to_reply(
        logged<bool>(args, [&] { return process_snapshot::check_executable_path_running(cache, path); }));
}

CommandResult check_local_play_session(const CommandArgs& args, ProcessSnapshotCache& cache,
                                       play_session_watch::PlaySessionRequest request) {
    return logged<OrderedJson>(args, [&]() -> CommandResult {
        return play_session_watch::to_json(play_session_watch::check_local_play_session(cache, request));
    });
}

}  // namespace

std::vector<CommandEntry> game_commands() {
    return {
        {"launch_game", kLaunchGame,
         [](const CommandArgs& args, CommandContext&) -> std::optional<CommandResult> {
             Result<Json> raw = read_record(args, "payload");
             if (!raw) return CommandResult(std::move(raw).take_error());
             Result<launch::LaunchPayload> payload = launch::decode_launch_payload(*raw);
             if (!payload) return CommandResult(err(arg_error(args.command, "payload", payload.error())));
             return (launch_game)(args, std::move(payload).value());
         }},
        {"is_process_running", kLaunchGame,
         [](const CommandArgs& args, CommandContext&) -> std::optional<CommandResult> {
             Result<std::uint32_t> pid = read_u32(args, "pid");
             if (!pid) return CommandResult(std::move(pid).take_error());
             return is_process_running(args, *pid);
         }},
        {"is_executable_path_running", kLaunchGame,
         [](const CommandArgs& args, CommandContext& ctx) -> std::optional<CommandResult> {
             Result<ProcessSnapshotCache*> cache = snapshot_cache(ctx);
             if (!cache) return CommandResult(std::move(cache).take_error());
             Result<std::string> path = read_text(args, "path");
             if (!path) return CommandResult(std::move(path).take_error());
             return is_executable_path_running(args, **cache, *path);
         }},
        {"check_local_play_session", kLocalGameChecks,
         [](const CommandArgs& args, CommandContext& ctx) -> std::optional<CommandResult> {
             auto run = [&]() -> CommandResult {
                 ProcessSnapshotCache* cache = QM_TRY(snapshot_cache(ctx));
                 play_session_watch::PlaySessionRequest request;
                 request.root_pid = QM_TRY(read_u32(args, "rootPid"));
                 request.watch_path = QM_TRY(read_optional_text(args, "watchPath"));
                 request.known_exe_paths = QM_TRY(read_text_list(args, "knownExePaths"));
                 request.known_pids = QM_TRY(read_u32_list(args, "knownPids"));
                 return (check_local_play_session)(args, *cache, std::move(request));
             };
             return run();
         }},
    };
}

}  // namespace quillmar::main_app
