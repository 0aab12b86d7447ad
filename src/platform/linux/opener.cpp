#include "platform/opener.hpp"

#include <chrono>
#include <cstdio>

#include "platform/spawn.hpp"
#include "platform/thread.hpp"
#include "support/contains_nul.hpp"

// xdg-open is spawned directly, never through a shell, so no character of the target can end
// the argument or start another command.
namespace quillmar::platform {

namespace {

// The command as it was run, for the error text: each part quoted, control characters escaped.
std::string describe_command(const std::string& program, const std::string& target) {
    std::string out;
    for (const std::string* part : {&program, &target}) {
        if (!out.empty()) out += ' ';
        out += '"';
        for (unsigned char c : *part) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else if (c == '\t') {
                out += "\\t";
            } else if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
        out += '"';
    }
    return out;
}

// How long a started handler is watched for a failure before the call returns.
constexpr auto kHandlerStartWait = std::chrono::milliseconds(500);

void reap_in_background(ChildProcess child) {
    // The handler runs; without a thread it stays a zombie until we exit, which is harmless.
    (void)start_thread("qm-open-reap", kThreadStackBytes, [child] { wait_for_process_exit(child); });
}

}  // namespace

Status open_with_program(const std::string& program, const std::string& target) {
    // The handler would see the target cut at a NUL: a different target than the one checked.
    if (support::contains_nul(target) || support::contains_nul(program)) {
        return err("nul byte found in provided data");
    }
    // No input or output of ours reaches the handler, and no descriptor beyond those: the
    // browser it starts may outlive us.
    auto child = spawn_process({.program = program, .args = {target}, .working_dir = std::nullopt, .search_path = true, .null_stdio = true});
    if (!child) return err(child.error());

    // xdg-open without a desktop environment runs the handler itself, in the foreground: waiting
    // for it would hold the caller (the window) until the game or browser quits. A handler that
    // fails does so at once, so only a short wait decides; after it, a thread reaps the process.
    auto status = wait_for_process_exit_within(*child, kHandlerStartWait);
    if (!status) return err(status.error());
    if (!*status) {
        reap_in_background(*child);
        return {};
    }
    if ((*status)->success()) return {};
    std::string how = (*status)->exited ? "exit status: " + std::to_string((*status)->code)
                                        : "signal: " + std::to_string((*status)->code);
    return err("Launcher " + describe_command(program, target) + " failed with " + how);
}

Status open_with_default_handler(const std::string& target) {
    if (Opener o = ScopedOpener::installed()) return o(target);
    return open_with_program("xdg-open", target);
}

}  // namespace quillmar::platform
