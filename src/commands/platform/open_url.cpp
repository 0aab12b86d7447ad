#include "commands/platform/open_url.hpp"

#include "platform/opener.hpp"
#include "support/text.hpp"

namespace quillmar::commands::platform_commands {

Status open_url_in_system_browser(std::string_view url) {
    const std::string_view t = support::trim_white_space(url);
    if (t.empty()) return err("Empty URL.");
    // Lower-case schemes only, compared as bytes: nothing is parsed or normalised. "mailto:" lets
    // the support page start a mail to us in the user's mail program.
    if (!support::starts_with(t, "http://") && !support::starts_with(t, "https://") &&
        !support::starts_with(t, "mailto:")) {
        return err("Only http(s) URLs are allowed.");
    }
    return platform::open_with_default_handler(std::string(t));
}

}  // namespace quillmar::commands::platform_commands
