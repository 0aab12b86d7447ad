#pragma once
// The user's choice of starting with the system: the file "settings/startup-preferences.json" of
// the application-data root, and the autostart entry (platform/autostart.hpp).
//
// Start-up reads the file once; this never fails and writes nothing but the "settings" folder:
//
//   StartupPreferences prefs = commands::platform_commands::load_startup_preferences();
//   bool hide = prefs.launch_on_startup && started_with_autostart_flag;
//
// The bodies of the two commands: set_startup_preferences, and load_startup_preferences again
// for reading back:
//
//   Result<StartupPreferences> saved = set_startup_preferences({.launch_on_startup = true});
//   StartupPreferences now = load_startup_preferences();   // never an error
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/autostart.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace quillmar::commands::platform_commands {

struct StartupPreferences {
    bool launch_on_startup = false;
    bool start_minimized = true;
    bool operator==(const StartupPreferences&) const = default;
};

inline constexpr std::string_view kStartupPreferencesFile = "startup-preferences.json";

// root/settings/startup-preferences.json, the folder created.
Result<std::filesystem::path> startup_preferences_path();

// The defaults on any failure (no file, unreadable, not UTF-8, not one JSON object holding both
// members exactly once as booleans).
StartupPreferences load_startup_preferences();
// The file's bytes read strictly as above; none where the defaults apply.
std::optional<StartupPreferences> parse_startup_preferences(std::string_view bytes);

// The exact file content: two-space pretty JSON, no line break after the closing brace.
std::string startup_preferences_text(const StartupPreferences& prefs);
// Replaces the file as a whole (temporary file and rename).
Status save_startup_preferences(const StartupPreferences& prefs);

// Writes or removes the autostart entry. Removing an entry that is not there succeeds.
Status set_autostart(bool enabled, const platform::AutostartOps& ops);

// The stored value has startMinimized = startMinimized || launchOnStartup; the autostart entry
// is changed first and the file only after that succeeded.
Result<StartupPreferences> set_startup_preferences(
    StartupPreferences prefs,
    const platform::AutostartOps& ops = platform::system_autostart_ops());

// {"launchOnStartup": ..., "startMinimized": ...} in that order.
OrderedJson to_json(const StartupPreferences& prefs);

}  // namespace quillmar::commands::platform_commands
