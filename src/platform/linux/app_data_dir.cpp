#include "platform/app_data_dir.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "support/os_error.hpp"

namespace quillmar::platform {

namespace {

// An XDG base folder: the variable when it holds an absolute path (a relative one is invalid
// and ignored), else `fallback` below the home folder.
std::optional<std::filesystem::path> xdg_dir(const char* variable, const std::filesystem::path& fallback) {
    if (const char* xdg = std::getenv(variable); xdg && xdg[0] == '/') return std::filesystem::path(xdg);
    const char* home = std::getenv("HOME");
    std::string home_dir;
    if (home && home[0] == '/') {
        home_dir = home;
    } else if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home_dir = pw->pw_dir;
    } else {
        return std::nullopt;
    }
    return std::filesystem::path(home_dir) / fallback;
}

}  // namespace

std::optional<std::filesystem::path> local_app_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

std::optional<std::filesystem::path> user_cache_dir() { return xdg_dir("XDG_CACHE_HOME", ".cache"); }

Status create_private_dir_all(const std::filesystem::path& dir, const std::filesystem::path& within) {
    namespace fs = std::filesystem;
    const fs::path target = dir.lexically_normal();
    const fs::path inside = within.empty() ? target : within.lexically_normal();
    fs::path level;
    for (const fs::path& part : target) {
        level /= part;
        if (level == level.root_path()) continue;
        struct stat st {};
        if (::stat(level.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return err(support::os_error_text(ENOTDIR));
            // Tighten our own folders only, and only where they are ours to keep.
            const fs::path below = level.lexically_relative(inside);
            const bool ours = level == target || (!below.empty() && below != "." && *below.begin() != "..");
            if (ours && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) ::chmod(level.c_str(), 0700);
            continue;
        }
        if (errno != ENOENT) return err(support::last_os_error_text());
        // Another thread or process may create it a moment before us.
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return err(support::last_os_error_text());
    }
    return ok_status();
}

}  // namespace quillmar::platform
