#include "main/dispatch.hpp"

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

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

namespace {

// Wraps the responder so that a second use is dropped: the page gets exactly one answer.
std::function<void(CommandResult)> once(std::function<void(CommandResult)> respond) {
    auto used = std::make_shared<std::atomic<bool>>(false);
    auto target = std::make_shared<std::function<void(CommandResult)>>(std::move(respond));
    return [used, target](CommandResult r) {
        if (used->exchange(true)) return;
        if (*target) (*target)(std::move(r));
    };
}

void run_entry(const CommandEntry* entry, CommandCall& call) {
    auto respond = once(std::move(call.respond));
    CommandContext ctx = call.context;
    ctx.respond_later = respond;
    const CommandArgs args{entry->name, call.body ? &*call.body : nullptr};

    std::optional<CommandResult> reply;
    try {
        reply = entry->run(args, ctx);
    } catch (...) {
        // A command that panicked: the hook has recorded it; the page still gets an answer
        // instead of waiting forever.
        support::report_escaped_exception(std::current_exception());
        reply = CommandResult(err("Command " + std::string(entry->name) + " failed unexpectedly"));
    }
    if (reply) respond(std::move(*reply));
}

}  // namespace

bool dispatch_invoke(CommandCall& call) {
    const CommandEntry* entry = find_command(call.command);
    if (!entry) return false;
    run_entry(entry, call);
    return true;
}

bool dispatch_invoke_with(std::span<const CommandEntry> table, CommandCall& call) {
    for (const CommandEntry& e : table) {
        if (e.name == call.command) {
            run_entry(&e, call);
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
