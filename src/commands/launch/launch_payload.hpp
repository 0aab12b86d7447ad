#pragma once
// LaunchPayload: the request of launch_game, a JSON object tagged by "kind" ("steam", "uri",
// "local"), or the array form [kind, members in declaration order...]. LaunchResult: its reply.
//
//   Result<LaunchPayload> p = decode_launch_payload(Json{{"kind", "steam"}, {"steam_app_id", 570}});
//   reply(to_json(LaunchResult{.pid = 4242}));   // {"pid":4242}
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "support/json.hpp"
#include "support/result.hpp"

namespace quillmar::commands::launch {

struct SteamLaunch {
    std::uint32_t steam_app_id = 0;
};
struct UriLaunch {
    std::string uri;
};
struct LocalLaunch {
    std::string executable_path;
    std::optional<std::string> working_dir;
    std::optional<std::string> launch_args;
};

using LaunchPayload = std::variant<SteamLaunch, UriLaunch, LocalLaunch>;

struct LaunchResult {
    std::optional<std::uint32_t> pid;  // the started process for kind local; none otherwise
};

// The JSON reader's message on failure (it names the member, the kind, or the expected kinds).
// Members a kind does not define are ignored.
Result<LaunchPayload> decode_launch_payload(const Json& value);

// "steam", "uri" or "local".
std::string_view launch_kind_name(const LaunchPayload& payload);

OrderedJson to_json(const LaunchResult& result);

}  // namespace quillmar::commands::launch
