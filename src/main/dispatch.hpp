#pragma once
// The single handler of the web UI's command calls: finds the command by its exact name and hands
// the call to the command's lane (main/command_lanes.hpp), which reads its arguments, runs its
// body (recorded, timed and logged when the entry says so) and replies once. The dispatching
// thread, the main thread, does no more than that.
//
//   CommandCall call{.command = "is_existing_file_path", .body = Json{{"path", "/tmp/x"}},
//                    .context = ctx, .respond = [](CommandResult r) { ... }};
//   if (!dispatch_invoke(call)) reply_not_found(call.command);   // unknown names are left to the caller
//
// One call of an entry without the responder, on the calling thread (tests, and a command that
// runs another one whole as part of its body):
//
//   CommandResult r = run_command(entry, {entry.name, &body}, ctx);
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "main/command_args.hpp"
#include "main/command_table.hpp"

namespace quillmar::main_app {

struct CommandCall {
    std::string command;        // exactly as the page sent it
    std::optional<Json> body;   // the arguments; none when the call carried raw bytes
    CommandContext context;     // managed state and the application handle
    std::function<void(CommandResult)> respond;  // used exactly once, from any thread
};

// True when the name is a command of the table: the call has then been handed to its lane, which
// answers it (at once for Lane::caller). False for an unknown name: nothing ran, `respond` is
// untouched.
bool dispatch_invoke(CommandCall& call);

// Binds the arguments and runs the body, inside diagnostics::instrument_command under the entry's
// name when the entry is logged. A failed bind is the result, and nothing was recorded. A panic
// or stray exception propagates (the dispatcher answers it).
CommandResult run_command(const CommandEntry& entry, const CommandArgs& args, const CommandContext& ctx);

// The table entry of `name`, compared byte for byte; null when unknown.
const CommandEntry* find_command(std::string_view name);

// dispatch_invoke over a table of the caller's (tests use small tables of their own).
bool dispatch_invoke_with(std::span<const CommandEntry> table, CommandCall& call);

// The names of the table's commands, in table order: the commands the web UI may call.
std::span<const std::string_view> known_command_names();

}  // namespace quillmar::main_app
