#include "main/dispatch.hpp"

#include <unordered_map>
#include <vector>

#include "diagnostics/instrument.hpp"
#include "support/panic.hpp"

namespace quillmar::main_app {

const CommandEntry* find_command(std::string_view name) {
    static const auto index = [] {
        std::unordered_map<std::string_view, const CommandEntry*> m;
        for (const CommandEntry& e : command_table()) m.emplace(e.name, &e);
        return m;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

CommandResult run_command(const CommandEntry& entry, const CommandArgs& args, const CommandContext& ctx) {
    BoundCommand body = entry.bind(args, ctx);
    if (!body) return std::move(body).take_error();
    if (entry.logged == Logged::no) return (*body)();
    return diagnostics::instrument_command<OrderedJson>(entry.name, *body);
}

namespace {

// The reply of one call. A command that panicked: the hook has recorded it; the page still gets
// an answer instead of waiting forever.
CommandResult answer(const CommandEntry& entry, const CommandArgs& args, const CommandContext& ctx) {
    try {
        return run_command(entry, args, ctx);
    } catch (...) {
        support::report_escaped_exception(std::current_exception());
        return err("Command " + std::string(entry.name) + " failed unexpectedly");
    }
}

// Answers the call once, on the entry's lane: the responder is taken out of the call, and the
// job owns copies of everything it reads (the call ends when dispatch returns). A lane without a
// thread answers with the reason instead.
void run_entry(const CommandEntry& entry, CommandCall& call) {
    auto respond = std::make_shared<std::function<void(CommandResult)>>(std::move(call.respond));
    run_on_lane(
        entry.lane,
        [entry, body = std::move(call.body), ctx = call.context, respond] {
            const CommandArgs args{entry.name, body ? &*body : nullptr};
            CommandResult reply = answer(entry, args, ctx);
            if (*respond) (*respond)(std::move(reply));
        },
        [name = entry.name, respond](const std::string& reason) {
            if (*respond) {
                (*respond)(err("Command " + std::string(name) + " could not run: no thread could be started for it (" +
                               reason + ")"));
            }
        });
}

}  // namespace

bool dispatch_invoke(CommandCall& call) {
    const CommandEntry* entry = find_command(call.command);
    if (!entry) return false;
    run_entry(*entry, call);
    return true;
}

bool dispatch_invoke_with(std::span<const CommandEntry> table, CommandCall& call) {
    for (const CommandEntry& e : table) {
        if (e.name == call.command) {
            run_entry(e, call);
            return true;
        }
    }
    return false;
}

std::span<const std::string_view> known_command_names() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> out;
        for (const CommandEntry& e : command_table()) out.push_back(e.name);
        return out;
    }();
    return names;
}

}  // namespace quillmar::main_app
