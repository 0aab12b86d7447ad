/*
 * Carries messages from worker threads to a page: a channel argument is parsed into a numeric id,
 * and each send posts an event named after that id to the main thread, or drops it once the
 * application is gone.
 */
#include "webview/updater_channel.hpp"

namespace quillmar::webview {

void post_to_app(const std::shared_ptr<AppLink>& link, std::function<void(App&)> fn) {
    std::lock_guard lock(link->mutex);
    if (!link->app) return;
    link->app->run_on_main_thread([link, fn = std::move(fn)] {
        App* app = nullptr;
        {
            // Looked up again because the application may have gone since posting; the lock ends
            // before fn runs, so fn may post again.
            std::lock_guard inner(link->mutex);
            app = link->app;
        }
        if (app) fn(*app);
    });
}

void Channel::send(const Json& message) const {
    const std::string event = std::string(kChannelEventPrefix) + id;
    post_to_app(link, [label = window_label, event, payload = message](App& app) {
        app.emit_to(label, event, payload);
    });
}

Result<std::string> parse_channel_id(const Json& arg) {
    if (!arg.is_string()) return err("invalid channel: expected \"__CHANNEL__:<id>\"");
    const std::string text = arg.get<std::string>();
    if (!text.starts_with(kChannelArgPrefix)) return err("invalid channel: expected \"__CHANNEL__:<id>\"");
    std::string id = text.substr(kChannelArgPrefix.size());
    // The id becomes part of an event name, so just 1 to 20 digits pass: "__CHANNEL__:7" gives
    // "7".
    if (id.empty() || id.size() > 20 || id.find_first_not_of("0123456789") != std::string::npos) {
        return err("invalid channel: expected \"__CHANNEL__:<id>\"");
    }
    return id;
}

Result<Channel> parse_channel(const Json& arg, std::string window_label, std::shared_ptr<AppLink> link) {
    std::string id = QM_TRY(parse_channel_id(arg));
    return Channel{std::move(link), std::move(window_label), std::move(id)};
}

}  // namespace quillmar::webview
