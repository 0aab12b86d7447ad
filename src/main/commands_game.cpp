// launch_game and the process checks: argument decoding and the bodies.
#include "commands/launch/launch_game.hpp"
#include "commands/launch/launch_payload.hpp"
#include "main/command_table.hpp"
#include "main/local_launch_consent.hpp"
#include "play_session_watch/play_session_check.hpp"
#include "process_snapshot/process_snapshot_cache.hpp"

namespace quillmar::main_app {

std::vector<CommandEntry> game_commands() {
    namespace launch = commands::launch;
    using process_snapshot::ProcessSnapshotCache;
    return {
        // Asynchronous: a local launch may wait for the user's answer in a dialog on the main thread.
        {"launch_game", kLaunchGame, Logged::yes,
         bind_command(record_arg<launch::LaunchPayload>("payload", launch::decode_launch_payload), app_handle,
                      [](const launch::LaunchPayload& payload, webview::App* app) {
                          return launch::launch_game(payload, device_launch_consent(app));
                      }),
         // A local program may wait for the user's answer in the shell's dialog: its own lane,
         // so URLs and folders still open meanwhile.
         Lane::launches},
        {"is_process_running", kLaunchGame, Logged::yes,
         // The check answers a plain bool: the command never fails.
         bind_command(arg(read_u32, "pid"),
                      [](std::uint32_t pid) { return process_snapshot::is_process_running(pid); }),
         Lane::processes},
        {"is_executable_path_running", kLaunchGame, Logged::yes,
         bind_command(snapshot_cache_state, arg(read_text, "path"),
                      [](ProcessSnapshotCache& cache, const std::string& path) {
                          return process_snapshot::check_executable_path_running(cache, path);
                      }),
         Lane::processes},
        {"check_local_play_session", kLocalGameChecks, Logged::yes,
         bind_command(snapshot_cache_state, arg(read_u32, "rootPid"), arg(read_optional_text, "watchPath"),
                      arg(read_text_list, "knownExePaths"), arg(read_u32_list, "knownPids"),
                      [](ProcessSnapshotCache& cache, std::uint32_t root_pid,
                         const std::optional<std::string>& watch_path, const std::vector<std::string>& exe_paths,
                         const std::vector<std::uint32_t>& pids) {
                          const play_session_watch::PlaySessionRequest request{.root_pid = root_pid,
                                                                               .watch_path = watch_path,
                                                                               .known_exe_paths = exe_paths,
                                                                               .known_pids = pids};
                          return play_session_watch::check_local_play_session(cache, request);
                      }),
         Lane::processes},
    };
}

}  // namespace quillmar::main_app
