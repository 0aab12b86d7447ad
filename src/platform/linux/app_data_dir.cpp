#include "platform/app_data_dir.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "support/os_error.hpp"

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

Status create_private_dir_all(const std::filesystem::path& dir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return ok_status();
    if (dir.has_parent_path() && dir.parent_path() != dir) {
        std::filesystem::create_directories(dir.parent_path(), ec);
        if (ec) return err(support::os_error_text(ec));
    }
    if (::mkdir(dir.c_str(), 0700) != 0) {
        int e = errno;
        // Another thread or process may have created it a moment ago.
        if (e == EEXIST && std::filesystem::is_directory(dir, ec)) return ok_status();
        return err(support::os_error_text(e));
    }
    return ok_status();
}

}  // namespace quillmar::platform
