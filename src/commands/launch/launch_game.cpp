/*
 * Starts a game from a payload of one of three kinds: a Steam app id and a launch URI go to the
 * system's default handler, while a local program is started as a process of its own. launch_game
 * picks the path by the payload's type and logs the start and the success. A URI must pass
 * validate_launch_uri before it is opened, and a local command line must pass check_local_launch
 * before it is spawned. A thread then waits for the spawned game, so the caller gets the process
 * id without waiting for the game to end.
 */
#include "commands/launch/launch_game.hpp"

#include <filesystem>
#include <system_error>

#include "diagnostics/log_writer.hpp"
#include "platform/opener.hpp"
#include "platform/thread.hpp"
#include "support/absolute_url.hpp"
#include "support/contains_nul.hpp"
#include "support/normalize_exe_path.hpp"
#include "support/text.hpp"

namespace quillmar::commands::launch {

namespace {

constexpr const char* kModule = "shell.launch";

void log_launch(std::string_view level, std::string_view event, std::optional<std::string> code,
                std::optional<Json> context) {
    (void)diagnostics::write_log_record(level, kModule, event, std::move(code), std::move(context));
}

Result<LaunchResult> launch_steam(const SteamLaunch& steam) {
    if (steam.steam_app_id == 0) return err("Invalid Steam App ID.");
    Status opened = platform::open_with_default_handler("steam://rungameid/" + std::to_string(steam.steam_app_id));
    if (!opened) {
        log_launch("ERROR", "steam_uri_failed", "QM-SHELL-LAUNCH-001", Json{{"steamAppId", steam.steam_app_id}});
        return std::move(opened).take_error();
    }
    return LaunchResult{};
}

Result<LaunchResult> launch_uri(const UriLaunch& uri) {
    QM_TRY(validate_launch_uri(uri.uri));
    // The text as received (trimmed), not a re-serialised form of the parsed URL.
    Status opened = platform::open_with_default_handler(support::trimmed(uri.uri));
    if (!opened) {
        log_launch("ERROR", "uri_launch_failed", "QM-SHELL-LAUNCH-002", std::nullopt);
        return std::move(opened).take_error();
    }
    return LaunchResult{};
}

// Consent is asked for inside spawn_local_executable, so a refusal arrives here as an error like
// any other. Only its kind tells it from a failed start, and both are passed on to the caller
// after logging.
Result<LaunchResult> launch_local(const LocalLaunch& local, const LocalLaunchConsent& consent) {
    Result<std::uint32_t> pid =
        spawn_local_executable(local.executable_path, local.working_dir, local.launch_args, consent);
    if (!pid) {
        Json context{{"executable", shorten_path_for_log(local.executable_path)}};
        if (pid.error_kind() == ErrorKind::cancelled) {
            log_launch("INFO", "local_launch_declined", std::nullopt, std::move(context));
        } else {
            log_launch("ERROR", "local_spawn_failed", "QM-SHELL-LAUNCH-003", std::move(context));
        }
        return std::move(pid).take_error();
    }
    return LaunchResult{*pid};
}

// Text of white space alone counts as absent, so a working folder of "  " neither completes a
// relative program path nor reaches the new process.
std::optional<std::string> non_blank(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string t = support::trimmed(*text);
    if (t.empty()) return std::nullopt;
    return t;
}

}  // namespace

Result<LaunchResult> launch_game(LaunchPayload payload, const LocalLaunchConsent& consent) {
    const std::string kind(launch_kind_name(payload));
    log_launch("INFO", "launch_started", std::nullopt, Json{{"kind", kind}});
    Result<LaunchResult> result = std::visit(
        [&consent](const auto& p) -> Result<LaunchResult> {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, SteamLaunch>) return launch_steam(p);
            else if constexpr (std::is_same_v<T, UriLaunch>) return launch_uri(p);
            else return launch_local(p, consent);
        },
        payload);
    if (result) {
        // Only a local launch has a process id; for Steam and URI launches the handler starts the
        // game, and pid is logged as null.
        Json ctx = {{"kind", kind}, {"pid", result->pid ? Json(*result->pid) : Json(nullptr)}};
        log_launch("INFO", "launch_completed", std::nullopt, std::move(ctx));
    }
    return result;
}

// The comparison is exact, so the scheme must come in lower case. The store names must match
// whole, while "ms-xbl-" is a prefix: "ms-xbl-1234" passes and "ms-xb" does not.
bool is_allowed_launch_scheme(std::string_view s) {
    if (s == "steam" || s == "uplay" || s == "origin" || s == "goggalaxy" || s == "com.epicgames.launcher") return true;
    return s.size() >= 7 && support::starts_with(s, "ms-xbl-");
}

namespace {

// A control character, a line or paragraph separator, or a mark or override of text direction:
// a handler may read the target line by line (a shell script's `read`), and a direction override
// shows the text other than it is.
bool is_hidden_or_breaking(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

bool has_hidden_or_breaking(std::string_view text) {
    // decode_utf8_at moves `pos` past the character it reads, which is why the loop has no step of
    // its own.
    for (std::size_t pos = 0; pos < text.size();) {
        if (is_hidden_or_breaking(support::decode_utf8_at(text, pos))) return true;
    }
    return false;
}

}  // namespace

Status validate_launch_uri(std::string_view uri) {
    // The checks run on the trimmed text because launch_uri opens the trimmed text. On the raw
    // text, " -x" would hide its leading dash behind the space.
    std::string_view t = support::trim_white_space(uri);
    if (t.empty()) return err("Empty launch URI.");
    // The opener's handler must never read the target as one of its own options, nor as more
    // than one line.
    if (t.front() == '-' || has_hidden_or_breaking(t)) return err("Invalid launch URI.");
    std::optional<std::string> scheme = support::absolute_url_scheme(t);
    if (!scheme) return err("Invalid launch URI.");
    if (!is_allowed_launch_scheme(*scheme)) return err("Launch URI scheme not allowed: " + *scheme);
    return ok_status();
}

bool has_exe_extension(std::string_view path) {
    return support::ends_with(support::lower_case_full(path), ".exe");
}

// Splits at white space only, and quotes have no special meaning: `--name "a b"` becomes the three
// arguments `--name`, `"a` and `b"`. Runs of white space give no empty arguments, and blank text
// gives an empty list.
std::vector<std::string> split_launch_args(std::string_view launch_args) {
    std::vector<std::string> out;
    std::string current;
    std::size_t pos = 0;
    while (pos < launch_args.size()) {
        std::size_t start = pos;
        char32_t cp = support::decode_utf8_at(launch_args, pos);
        if (support::is_white_space(cp)) {
            if (!current.empty()) out.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next
            // argument is collected.
            current.clear();
        } else {
            current.append(launch_args.substr(start, pos - start));
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

Result<std::uint32_t> spawn_local_executable(std::string_view executable_path,
                                             const std::optional<std::string>& working_dir,
                                             const std::optional<std::string>& launch_args,
                                             const LocalLaunchConsent& consent) {
    namespace fs = std::filesystem;
    const fs::path given(support::trimmed(executable_path));
    const std::optional<std::string> dir = non_blank(working_dir);
    fs::path program;
    if (given.is_absolute()) {
        program = given;
    } else if (dir) {
        // A relative path is resolved against the game's folder and not the shell's current one:
        // "bin/game.exe" with "/games/x" gives "/games/x/bin/game.exe".
        program = fs::path(*dir) / given;
    } else {
        return err("A relative .exe path requires a working directory (InstallDir, as in Playnite).");
    }

    // The system reads a path only up to a NUL: such a path would name another file.
    std::error_code ec;
    if (support::contains_nul(program.string()) || !fs::is_regular_file(program, ec)) {
        return err("Executable not found: " + program.string());
    }
    if constexpr (platform::kOnlyExeFilesStart) {
        if (!has_exe_extension(support::utf8_lossy(program.string()))) {
            return err("On Windows, only .exe files are supported.");
        }
    }

    platform::SpawnRequest request{program, {}, std::nullopt};
    if (launch_args) request.args = split_launch_args(*launch_args);
    if (dir) request.working_dir = fs::path(*dir);
    // The path and arguments come from the library, that is from the service: only what the user
    // confirmed on this device runs.
    QM_TRY(check_local_launch(consent, {program.string(), dir, request.args}));
    Result<platform::LaunchGroup> launch = platform::spawn_in_launch_group(request);
    if (!launch) return err("Could not launch: " + launch.error());
    if (launch->no_group) {
        // The game runs, but what it leaves behind once its own tree has ended is not followed.
        log_launch("WARN", "launch_group_unavailable", "QM-SHELL-LAUNCH-004", Json{{"reason", *launch->no_group}});
    }

    const std::uint32_t pid = launch->pid;
    // The game runs either way; without a waiter it is reaped only when the shell ends.
    (void)platform::start_thread("qm-game-wait", platform::kThreadStackBytes,
                                 [l = *launch] { wait_for_child_exit(l); });
    return pid;
}

// Keeps the last three pieces of a path, so that the log does not hold the folders above them:
// "C:\Games\Foo\bin\game.exe" has five pieces and becomes "…/Foo/bin/game.exe". A leading slash
// counts as an empty first piece, so "/a/b" has three and is returned whole, with its separators
// as they were.
std::string shorten_path_for_log(std::string_view path) {
    std::string t = support::trimmed(path);
    if (t.empty()) return t;
    std::vector<std::string_view> pieces;
    std::string unified = t;
    for (char& c : unified) if (c == '\\') c = '/';
    // The pieces are views into `unified`, which must stay unchanged until the result is built.
    std::string_view u = unified;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = u.find('/', start);
        pieces.push_back(u.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (pieces.size() <= 3) return t;
    std::string out = "\u2026/";
    for (std::size_t i = pieces.size() - 3; i < pieces.size(); ++i) {
        out += pieces[i];
        if (i + 1 < pieces.size()) out += '/';
    }
    return out;
}

void wait_for_child_exit(const platform::LaunchGroup& launch) { platform::wait_for_launch_group(launch); }

}  // namespace quillmar::commands::launch
