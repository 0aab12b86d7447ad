#include "platform/existing_file.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/drive_map.hpp"
#include "platform/wine_prefix.hpp"
#include "support/contains_nul.hpp"
#include "support/text.hpp"

namespace quillmar::platform {

namespace fs = std::filesystem;

bool is_existing_file_path(std::string_view raw) {
    std::string_view path = support::trim_white_space(raw);
    if (path.empty()) return false;
    // The OS would silently cut the name at a NUL and answer for another path.
    if (support::contains_nul(path)) return false;
    const std::optional<fs::path> on_drive = DriveMap(active_wine_prefix()).to_host(path);
    std::error_code ec;
    const fs::file_status st = fs::status(on_drive ? *on_drive : fs::path(std::string(path)), ec);
    if (ec) return false;
    return fs::exists(st) && !fs::is_directory(st);
}

}  // namespace quillmar::platform
