/*
 * Chooses the Wine prefix folder in use and opens its registry files and drives as a Windows host.
 * A process-wide override, set and restored by ScopedWinePrefix, comes before the environment.
 */
#include "platform/wine_prefix.hpp"

#include <cstdlib>

#include "support/text.hpp"

namespace quillmar::platform {

namespace fs = std::filesystem;

namespace {
std::optional<fs::path>& override_root() {
    static std::optional<fs::path> root;
    return root;
}
}  // namespace

WinePrefix active_wine_prefix() {
    fs::path root;
    // The first source that is set decides: an override or WINEPREFIX naming no folder gives an
    // empty prefix, without falling back to ~/.wine.
    if (override_root()) {
        root = *override_root();
    } else if (const char* env = std::getenv("WINEPREFIX"); env && *env) {
        root = env;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        root = fs::path(home) / ".wine";
    }
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec)) return {};
    return {root};
}

ScopedWinePrefix::ScopedWinePrefix(fs::path root) : previous_(override_root()) { override_root() = std::move(root); }

// Nested overrides must end in reverse order, or an older root comes back.
ScopedWinePrefix::~ScopedWinePrefix() { override_root() = previous_; }

std::optional<std::string> WindowsHost::environment_variable(std::string_view name) const {
    if (support::ascii_lower(name) == "programdata") return program_data;
    return std::nullopt;
}

WindowsHost open_windows_host(const WinePrefix& prefix) {
    WindowsHost host;
    if (prefix.root.empty()) return host;
    host.registry = Registry(prefix.root / "user.reg", prefix.root / "system.reg");
    host.drives = DriveMap(prefix);
    // Without a C: drive, program_data is left as the host's default.
    if (host.drives.has_drive('c')) host.program_data = "C:\\ProgramData";
    return host;
}

}  // namespace quillmar::platform
