#pragma once
// The XDG autostart entry that stands in for the Run value on Linux.
//
//   autostart_entry_text("/opt/Quillmar/quillmar")
//     == "[Desktop Entry]\nType=Application\nName=Quillmar\nExec=\"/opt/Quillmar/quillmar\" --autostart\n"
#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::platform {

// One Exec argument in double quotes, escaped so that a desktop-entry reader gives back exactly
// `arg`: '"', '`', '$' and '\' get a backslash, that backslash and any other is then doubled for
// the string-value level, and '%' becomes "%%" so it is not read as a field code. A line break
// cannot be held by a one-line value and is refused.
Result<std::string> desktop_exec_quote(std::string_view arg);

// The whole entry file for `executable`.
Result<std::string> autostart_entry_text(std::string_view executable);

// $XDG_CONFIG_HOME/autostart (a relative value is ignored), else $HOME/.config/autostart.
Result<std::filesystem::path> autostart_dir();

}  // namespace quillmar::platform
