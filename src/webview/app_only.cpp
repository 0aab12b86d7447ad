#include "webview/app_only.hpp"

#include "support/text.hpp"
#include "webview/scheme.hpp"

namespace quillmar::webview {

namespace {

// The URL's scheme, lower-cased, without ":"; empty when it has none.
std::string scheme_of(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    return support::ascii_lower(url.substr(0, colon));
}

}  // namespace

AppOnlyVerdict app_only_verdict(const NavigationAsk& ask,
                                const std::function<bool(const std::string& url)>& frame_allowed) {
    // The app's pages never redirect: a redirect into the app came from elsewhere.
    if (is_app_url(ask.url)) return ask.redirect ? AppOnlyVerdict::stop : AppOnlyVerdict::go_on;
    if (!ask.new_window && frame_allowed && frame_allowed(ask.url)) return AppOnlyVerdict::check_response;
    const bool asked = ask.user_gesture && !ask.redirect;
    const std::string scheme = scheme_of(ask.url);
    if (scheme == "http" || scheme == "https") return asked ? AppOnlyVerdict::open_elsewhere : AppOnlyVerdict::stop;
    if (scheme == "mailto") return asked ? AppOnlyVerdict::open_elsewhere : AppOnlyVerdict::stop;
    // A frame's own empty or generated documents; the top frame that ends on one is brought back.
    if (scheme == "about" || scheme == "data" || scheme == "blob") {
        return ask.new_window ? AppOnlyVerdict::stop : AppOnlyVerdict::go_on;
    }
    return AppOnlyVerdict::stop;
}

}  // namespace quillmar::webview
