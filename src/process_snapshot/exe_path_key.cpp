#include "process_snapshot/exe_path_key.hpp"

#include "platform/host_root_drives.hpp"
#include "support/normalize_exe_path.hpp"

namespace quillmar::process_snapshot {

ExePathKeys ExePathKeys::of_active_prefix() {
    return ExePathKeys(platform::host_root_drive_letters(platform::active_wine_prefix()));
}

std::string ExePathKeys::fold(std::string normalised) const {
    // "z:\..." only: "z:" alone or "z:x" (drive-relative) names no place of its own.
    if (normalised.size() >= 3 && normalised[1] == ':' && normalised[2] == '\\' &&
        letters_.find(normalised[0]) != std::string::npos) {
        normalised.erase(0, 2);
    }
    return normalised;
}

std::string ExePathKeys::key(std::string_view path) const { return fold(support::normalize_exe_path(path)); }

}  // namespace quillmar::process_snapshot
