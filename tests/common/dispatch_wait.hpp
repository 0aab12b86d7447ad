#pragma once
// Dispatching a command call and waiting for its reply, which comes from the command's lane.
//
//   CommandCall call{.command = "auth_get_token", .body = Json::object(), .context = {}, .respond = {}};
//   std::optional<CommandResult> reply = testing::dispatch_and_wait(call);   // none: unknown or no reply
//   auto reply = testing::dispatch_and_wait(call, offline_commands());        // a table of the test's
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "main/dispatch.hpp"

namespace quillmar::testing {

namespace detail {
struct ReplySlot {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<main_app::CommandResult> reply;
};
}  // namespace detail

// Dispatches over `table` (the program's own when empty); waits at most `limit` for the reply.
inline std::optional<main_app::CommandResult> dispatch_and_wait(main_app::CommandCall& call,
                                                                std::span<const main_app::CommandEntry> table = {},
                                                                std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto slot = std::make_shared<detail::ReplySlot>();
    call.respond = [slot](main_app::CommandResult r) {
        std::lock_guard lock(slot->mu);
        slot->reply = std::move(r);
        slot->cv.notify_all();
    };
    const bool known = table.empty() ? main_app::dispatch_invoke(call) : main_app::dispatch_invoke_with(table, call);
    if (!known) return std::nullopt;
    std::unique_lock lock(slot->mu);
    slot->cv.wait_for(lock, limit, [&] { return slot->reply.has_value(); });
    return std::move(slot->reply);
}

}  // namespace quillmar::testing
