/*
 * Picks deep-link URLs out of a command line and holds the latest set until the page fetches it.
 * The first start and a later one both filter through deep_link_urls and store the result in the
 * state's current field, which the plugin's get_current empties. The mutex guards that field; the
 * settings and registrar are filled in before the state is shared and only read here afterwards.
 */
#include "webview/deep_link.hpp"

#include "support/text.hpp"

namespace quillmar::webview {

namespace {

bool is_scheme_char(char c, bool first) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return alpha;
    return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme of `text` in lower case, or "" when it does not start with one.
std::string leading_scheme(std::string_view text) {
    // Only text before the first colon counts: "Quillmar:/x" gives "quillmar", while "/tmp/a:b"
    // fails at its leading slash.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        if (!is_scheme_char(text[i], i == 0)) return {};
    }
    return support::ascii_lower(text.substr(0, colon));
}

bool has_control_char(std::string_view s) {
    // Unsigned matters: where char is signed, the bytes of multi-byte UTF-8 would be negative and
    // count as control characters.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

Json url_list(const std::vector<std::string>& urls) {
    Json list = Json::array();
    for (const auto& u : urls) list.push_back(u);
    return list;
}

}  // namespace

std::vector<std::string> deep_link_urls(const std::vector<std::string>& argv, const std::vector<std::string>& schemes) {
    std::vector<std::string> out;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& arg = argv[i];
        if (!support::is_valid_utf8(arg) || has_control_char(arg)) continue;
        const std::string scheme = leading_scheme(arg);
        if (scheme.empty()) continue;
        for (const auto& s : schemes) {
            if (support::ascii_lower(s) == scheme) {
                out.push_back(arg);
                // Stopping at the first match keeps a scheme configured twice from listing the URL
                // twice.
                break;
            }
        }
    }
    return out;
}

std::shared_ptr<DeepLinkState> make_deep_links(DeepLinkSettings settings, const std::vector<std::string>& argv,
                                               DeepLinkRegistrar registrar) {
    auto state = std::make_shared<DeepLinkState>();
    // This must precede the move of settings below, since the filter reads its schemes.
    auto urls = deep_link_urls(argv, settings.schemes);
    if (!urls.empty()) state->current = std::move(urls);
    state->settings = std::move(settings);
    state->registrar = std::move(registrar);
    return state;
}

std::optional<std::vector<std::string>> take_current_deep_links(DeepLinkState& state) {
    std::lock_guard lock(state.mutex);
    auto out = std::move(state.current);
    // A moved-from optional still holds a value, so without the reset the next call would return a
    // list instead of none.
    state.current.reset();
    return out;
}

void handle_deep_link_args(App& app, DeepLinkState& state, const std::vector<std::string>& argv) {
    auto urls = deep_link_urls(argv, state.settings.schemes);
    if (urls.empty()) return;
    {
        std::lock_guard lock(state.mutex);
        // This replaces URLs not yet fetched rather than adding to them. It copies, because the
        // event below needs the list too.
        state.current = urls;
    }
    // The event reaches a page that is already listening; a page still loading finds the same
    // URLs through get_current instead.
    app.emit_to(state.settings.window_label, kDeepLinkNewUrlEvent, url_list(urls));
}

Status register_deep_link_schemes(DeepLinkState& state) {
    // Checked before the registrar, so having no schemes succeeds even where no registrar exists.
    if (state.settings.schemes.empty()) return ok_status();
    if (!state.registrar) return err("no deep-link registrar on this platform");
    return state.registrar(state.settings.schemes);
}

Plugin deep_link_plugin(std::shared_ptr<DeepLinkState> state) {
    Plugin p;
    p.name = std::string(kDeepLinkPluginName);
    p.invoke = [state](Invoke& call) {
        if (call.command != "plugin:deep-link|get_current") return false;
        auto urls = take_current_deep_links(*state);
        // Stays null when nothing is waiting, so the page can tell that from a list.
        OrderedJson reply = nullptr;
        if (urls) {
            reply = OrderedJson::array();
            for (const auto& u : *urls) reply.push_back(u);
        }
        call.responder.respond(std::move(reply));
        return true;
    };
    return p;
}

}  // namespace quillmar::webview
