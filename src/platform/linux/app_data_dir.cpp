#include "platform/app_data_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace quillmar::platform {

std::optional<std::filesystem::path> local_app_data_dir() {
    // XDG base directories: a relative value is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        return std::filesystem::path(xdg);
    }
    const char* home = std::getenv("HOME");
    std::string home_dir;
    if (home && home[0] == '/') {
        home_dir = home;
    } else if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home_dir = pw->pw_dir;
    } else {
        return std::nullopt;
    }
    return std::filesystem::path(home_dir) / ".local" / "share";
}

}  // namespace quillmar::platform
