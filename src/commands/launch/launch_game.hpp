#pragma once
// Launching a game: by Steam app id (the Steam client's URI), by a launcher URI of an allowed
// store scheme, or by starting its executable. Only the last yields a pid, and it starts only a
// command line the user confirmed on this device (launch_consent.hpp). Every launch is logged
// under "shell.launch".
//
//   Result<LaunchResult> r = launch_game(LocalLaunch{"game.exe", "/games/x", "-w 1280"}, consent);
//   Status ok = validate_launch_uri("ms-xbl-1a2b3c4d://play");
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/launch/launch_consent.hpp"
#include "commands/launch/launch_payload.hpp"
#include "platform/launch_group.hpp"
#include "support/result.hpp"

namespace quillmar::commands::launch {

// The body of the launch_game command (the dispatcher adds the instrumentation). A local launch
// may wait for the user's answer: never call it on the main thread. Without a consent nothing
// unconfirmed starts. A launch the user declined is a cancelled error, logged as a decline
// (INFO "local_launch_declined"), not as a failed start.
Result<LaunchResult> launch_game(LaunchPayload payload, const LocalLaunchConsent& consent = {});

// Non-empty after trimming, an absolute URL without a control character, line break or
// text-direction mark inside, and a scheme of a store client we hand URIs to.
Status validate_launch_uri(std::string_view uri);
bool is_allowed_launch_scheme(std::string_view lower_scheme);

// Starts the executable (relative paths need a working folder) once the command line is
// confirmed on this device, in a launch group of its own, and leaves a detached thread waiting
// for the group to end. Returns the executable's pid.
Result<std::uint32_t> spawn_local_executable(std::string_view executable_path,
                                             const std::optional<std::string>& working_dir,
                                             const std::optional<std::string>& launch_args,
                                             const LocalLaunchConsent& consent);

// Whether the path, lower-cased with the full Unicode mapping, ends in ".exe" (the only files
// Windows starts here).
bool has_exe_extension(std::string_view path);

// Launch arguments split at runs of Unicode white space; quotes group nothing.
std::vector<std::string> split_launch_args(std::string_view launch_args);

// The last three components after "…/" when there are more; short paths stay as given.
std::string shorten_path_for_log(std::string_view path);

// The waiter thread's body: blocks until the game and everything it started have exited, and
// releases them.
void wait_for_child_exit(const platform::LaunchGroup& launch);

}  // namespace quillmar::commands::launch
