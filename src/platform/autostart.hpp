#pragma once
// Starting the program when the user signs in. Windows keeps this as the value "Quillmar" under
// the user's Run key; the Linux backend keeps an XDG autostart entry "Quillmar.desktop" in
// $XDG_CONFIG_HOME/autostart (default ~/.config/autostart). Either way the command run is the
// quoted executable path followed by "--autostart".
//
// The operations are a record of functions so that tests can make any one of them fail:
//
//   const platform::AutostartOps ops = platform::system_autostart_ops();
//   platform::AutostartKey key = QM_TRY(ops.open_key());
//   QM_TRY(ops.set_value(key, QM_TRY(ops.executable_path())));
//   bool removed = QM_TRY(ops.delete_value(key));   // false: there was no entry
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace quillmar::platform {

inline constexpr std::string_view kAutostartName = "Quillmar";
inline constexpr std::string_view kAutostartFlag = "--autostart";

// Where the entry lives once opened (Linux: the autostart folder).
struct AutostartKey {
    std::filesystem::path location;
};

struct AutostartOps {
    // Opens the place of the entry, creating it when missing; the error is the system's text.
    std::function<Result<AutostartKey>()> open_key;
    // Writes the entry that starts `executable` with "--autostart"; the error is the system's text.
    std::function<Status(const AutostartKey&, const std::string& executable)> set_value;
    // Removes the entry: true when one was removed, false when there was none.
    std::function<Result<bool>(const AutostartKey&)> delete_value;
    // Full path of the running executable as text (U+FFFD for what text cannot hold).
    std::function<Result<std::string>()> executable_path;
};

AutostartOps system_autostart_ops();

}  // namespace quillmar::platform
