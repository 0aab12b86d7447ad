#pragma once
// Streaming from a command to the page that called it, and reaching the application from
// worker threads that may outlive it.
//
// Page side: the page picks a number N, listens to the event "__channel__:N" and passes the
// text "__CHANNEL__:N" as the command's argument (the updater's `onEvent`); every message the
// command sends arrives, in order, as that event's payload.
//
//   auto link = std::make_shared<AppLink>();      // set by the plugin's init, cleared on exit
//   Channel ch = QM_TRY(parse_channel(args["onEvent"], call.window_label, link));
//   ch.send(Json{{"event", "Finished"}});         // from any thread
#include <memory>
#include <mutex>
#include <string>

#include "support/json.hpp"
#include "support/result.hpp"
#include "webview/app.hpp"

namespace quillmar::webview {

inline constexpr std::string_view kChannelArgPrefix = "__CHANNEL__:";
inline constexpr std::string_view kChannelEventPrefix = "__channel__:";

// The application as seen from a worker thread: null once it has gone.
struct AppLink {
    std::mutex mutex;
    App* app = nullptr;
};

// Runs `fn` on the main thread if the application is still there then. Any thread.
void post_to_app(const std::shared_ptr<AppLink>& link, std::function<void(App&)> fn);

struct Channel {
    std::shared_ptr<AppLink> link;
    std::string window_label;
    std::string id;
    // Emits `message` to the page as the channel's event. Any thread; dropped once the
    // application has gone.
    void send(const Json& message) const;
};

// Reads a channel argument ("__CHANNEL__:<decimal id>").
Result<Channel> parse_channel(const Json& arg, std::string window_label, std::shared_ptr<AppLink> link);
// The id of a channel argument alone, for a command that sends on the main thread only.
Result<std::string> parse_channel_id(const Json& arg);

}  // namespace quillmar::webview
