#pragma once
// Showing a web page (or a new mail) in the user's default program.
//
//   Status s = commands::platform_commands::open_url_in_system_browser("  https://quillmar.gg/help \n");
//
// The text is trimmed (Unicode White_Space) and must then begin, byte for byte, with "http://",
// "https://" or "mailto:"; it is handed to the system as one whole argument, unchanged.
#include <string_view>

#include "support/result.hpp"

namespace quillmar::commands::platform_commands {

// The checks and the open: the body of the command of the same name.
Status open_url_in_system_browser(std::string_view url);

}  // namespace quillmar::commands::platform_commands
