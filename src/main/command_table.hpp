#pragma once
// The IPC command table, assembled from one part per area. Each area's file
// (commands_<area>.cpp) reads its commands' arguments and binds them to the commands' bodies.
// The table is the one list of the program's own commands: the dispatcher's names, the grants
// of the window "main" (manifest::build_permission_table), whether a command is recorded, timed
// and logged, and the name it is recorded under all come from it.
//
//   {"resolve_steam_app_executable", kLaunchGame, Logged::yes,
//    bind_command(arg(read_u32, "steamAppId"),                   // read outside the span
//                 [](std::uint32_t id) { return find(id); }),    // the span, under the entry's name
//    Lane::stores},                                               // the thread it runs on
//
// The dispatcher (main/dispatch.hpp) hands the call to the entry's lane, which binds, then runs
// the body, wrapped in diagnostics::instrument_command when the entry is logged.
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "main/command_args.hpp"
#include "main/command_lanes.hpp"
#include "manifest/permissions.hpp"

namespace quillmar::offline_store {
struct OfflineDb;
}
namespace quillmar::process_snapshot {
struct ProcessSnapshotCache;
}
namespace quillmar::webview {
class App;
}

namespace quillmar::main_app {

struct CommandContext {
    offline_store::OfflineDb* offline_db = nullptr;                  // managed state "state"
    process_snapshot::ProcessSnapshotCache* snapshot_cache = nullptr;  // managed state "cache"
    webview::App* app = nullptr;                                       // the application handle
};

// A command's body with the call's arguments bound to it: everything the command does once its
// arguments are read. It owns what it captured, so it may outlive the call's arguments.
using CommandBody = std::function<CommandResult()>;
// What an entry's bind gives: the bound body, or the first argument error.
using BoundCommand = Result<CommandBody>;

// Whether the body is recorded as the last invoked command, timed and logged under the
// command's name (diagnostics::instrument_command).
enum class Logged : bool { no, yes };

struct CommandEntry {
    std::string_view name;
    // The program's own permission that grants the command to the window "main".
    std::string_view permission;
    Logged logged;
    // Reads the arguments and takes the managed state, in the order the command lists them, and
    // binds them to the body; the first argument that cannot be read is the call's error. Nothing
    // of the command runs here: a call that fails here leaves no breadcrumb and no record.
    std::function<BoundCommand(const CommandArgs&, const CommandContext&)> bind;
    // Where the call runs: the dispatcher returns at once, and the lane reads the arguments,
    // runs the body and replies. Every command of the program's table names its lane.
    Lane lane = Lane::caller;
};

// What a command takes before it runs, one reader each, in the order the command lists them:
// `Result<V> operator()(const CommandArgs&, const CommandContext&) const`, V passed to the body.

// An argument, read by one of command_args.hpp's readers (`read(args, key)`).
template <class Read>
struct Arg {
    Read read;
    std::string_view key;
    auto operator()(const CommandArgs& args, const CommandContext&) const { return read(args, key); }
};
template <class Read>
Arg<Read> arg(Read read, std::string_view key) {
    return {read, key};
}

// A record argument, read by the record's own reader (read_record_arg).
template <class T, class Decode>
struct RecordArg {
    std::string_view key;
    Decode decode;
    NonRecord non_record;
    Result<T> operator()(const CommandArgs& args, const CommandContext&) const {
        return read_record_arg<T>(args, key, decode, non_record);
    }
};
template <class T, class Decode>
RecordArg<T, Decode> record_arg(std::string_view key, Decode decode, NonRecord non_record = NonRecord::refused) {
    return {key, decode, non_record};
}

// The managed state: a command that needs it and finds none fails before it runs.
struct OfflineStoreState {
    Result<std::reference_wrapper<offline_store::OfflineDb>> operator()(const CommandArgs&,
                                                                        const CommandContext& ctx) const;
};
struct SnapshotCacheState {
    Result<std::reference_wrapper<process_snapshot::ProcessSnapshotCache>> operator()(const CommandArgs&,
                                                                                      const CommandContext& ctx) const;
};
inline constexpr OfflineStoreState offline_store_state{};
inline constexpr SnapshotCacheState snapshot_cache_state{};

// The application handle, null when the program is not running (the body says what that means).
struct AppHandle {
    Result<webview::App*> operator()(const CommandArgs&, const CommandContext& ctx) const { return ctx.app; }
};
inline constexpr AppHandle app_handle{};

// The call's whole context, for a body that runs another command.
struct CallContext {
    Result<CommandContext> operator()(const CommandArgs&, const CommandContext& ctx) const { return ctx; }
};
inline constexpr CallContext call_context{};

namespace detail {
template <class Reader>
using read_value_t =
    typename std::invoke_result_t<const Reader&, const CommandArgs&, const CommandContext&>::value_type;

template <class Body, class... Readers>
BoundCommand bind_in_order(const Body& body, const CommandArgs& args, const CommandContext& ctx,
                           const Readers&... readers) {
    std::optional<Error> failed;
    [[maybe_unused]] auto take = [&](const auto& reader) {
        std::optional<read_value_t<std::decay_t<decltype(reader)>>> value;
        if (failed) return value;
        auto r = reader(args, ctx);
        if (r) {
            value.emplace(std::move(*r));
        } else {
            failed = std::move(r).take_error();
        }
        return value;
    };
    // A braced list runs the readers left to right; after the first error none reads further.
    std::tuple<std::optional<read_value_t<Readers>>...> values{take(readers)...};
    if (failed) return std::move(*failed);
    return CommandBody([body, values = std::move(values)] {
        return std::apply([&](const auto&... v) { return to_reply(body(*v...)); }, values);
    });
}
}  // namespace detail

// The bind of every command: the readers, then the body, which gets their values and returns
// what its module gives (a Status, a Result or a plain value); to_reply makes it the reply. The
// body may be the module's function itself when it takes the values as read.
//
//   bind_command(auth_get_token)
//   bind_command(arg(read_u32, "pid"), [](std::uint32_t pid) { return is_process_running(pid); })
//   bind_command(offline_store_state, arg(read_i64, "limit"), get_pending_telemetry)
template <class... Parts>
auto bind_command(Parts... parts) {
    auto all = std::make_tuple(std::move(parts)...);
    return [all](const CommandArgs& args, const CommandContext& ctx) -> BoundCommand {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return detail::bind_in_order(std::get<sizeof...(Parts) - 1>(all), args, ctx, std::get<I>(all)...);
        }(std::make_index_sequence<sizeof...(Parts) - 1>{});
    };
}

std::vector<CommandEntry> diagnostics_commands();     // diag_*, export, URLs, startup preferences
std::vector<CommandEntry> file_commands();            // is_existing_file_path
std::vector<CommandEntry> game_commands();            // launch_game and the process checks
std::vector<CommandEntry> store_commands();           // the Steam and store resolvers
std::vector<CommandEntry> artwork_commands();         // cache_game_artwork
std::vector<CommandEntry> offline_commands();         // offline_*
std::vector<CommandEntry> auth_commands();            // auth_*
std::vector<CommandEntry> signin_request_commands();  // Steam start URL, Epic code exchange
std::vector<CommandEntry> oauth_commands();           // open_oauth_window

// Every entry, in table order.
const std::vector<CommandEntry>& command_table();

// The command and permission of every entry, in table order, for the grant table.
std::vector<manifest::OwnCommand> own_commands();

// The permissions the entries name (each allows its commands in table order).
inline constexpr std::string_view kCacheGameArtwork = "allow-cache-game-artwork";
inline constexpr std::string_view kDiagnostics = "allow-diagnostics";
inline constexpr std::string_view kEpicOAuthExchange = "allow-epic-oauth-exchange";
inline constexpr std::string_view kLaunchGame = "allow-launch-game";
inline constexpr std::string_view kLocalGameChecks = "allow-local-game-checks";
inline constexpr std::string_view kOfflineStore = "allow-offline-store";
inline constexpr std::string_view kOpenSystemBrowser = "allow-open-system-browser";
inline constexpr std::string_view kSecureAuthStorage = "allow-secure-auth-storage";
inline constexpr std::string_view kStartupPreferences = "allow-startup-preferences";
inline constexpr std::string_view kSteamOpenIdStart = "allow-steam-openid-start";

}  // namespace quillmar::main_app
