#pragma once
// Where the Windows data of this machine lives on Linux: one Wine prefix (user.reg, system.reg,
// dosdevices/ or drive_c/). Without a prefix every registry and drive lookup is simply empty.
//
//   platform::WindowsHost host = platform::open_windows_host(platform::active_wine_prefix());
//   auto v = host.registry.open_key(RegistryHive::current_user, "Software\\Valve\\Steam");
//   auto dir = host.environment_variable("ProgramData");   // "C:\ProgramData" in a prefix
//
//   platform::ScopedWinePrefix fixture(temp / "prefix");   // tests: a prefix of their own
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/drive_map.hpp"
#include "platform/registry.hpp"

namespace quillmar::platform {

struct WinePrefix {
    std::filesystem::path root;  // empty: no prefix
};

// The prefix a ScopedWinePrefix installed, else $WINEPREFIX, else ~/.wine; an empty root when
// that folder does not exist.
WinePrefix active_wine_prefix();

// Installs `root` as the active prefix for the lifetime of the object (tests only).
class ScopedWinePrefix {
public:
    explicit ScopedWinePrefix(std::filesystem::path root);
    ~ScopedWinePrefix();
    ScopedWinePrefix(const ScopedWinePrefix&) = delete;
    ScopedWinePrefix& operator=(const ScopedWinePrefix&) = delete;

private:
    std::optional<std::filesystem::path> previous_;
};

// What the store lookups read of Windows: the registry, the drives and the few environment
// variables that name folders on them. Built afresh for each lookup: the folder listings its
// drive map keeps last for that lookup only.
struct WindowsHost {
    Registry registry;
    DriveMap drives;
    std::optional<std::string> program_data;  // "ProgramData"

    // Names compare without regard to ASCII case, as Windows does; unknown names are absent.
    std::optional<std::string> environment_variable(std::string_view name) const;
};

WindowsHost open_windows_host(const WinePrefix& prefix);

}  // namespace quillmar::platform
