/*
 * Lists, in alphabetical order, the lowercase letters of a Wine prefix's drives that lead to the
 * host's root folder.
 */
#include "platform/host_root_drives.hpp"

#include <filesystem>
#include <optional>

namespace quillmar::platform {

namespace fs = std::filesystem;

std::string host_root_drive_letters(const WinePrefix& prefix) {
    std::string letters;
    if (prefix.root.empty()) return letters;
    const DriveMap drives(prefix);
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (!drives.has_drive(letter)) continue;
        const std::optional<fs::path> folder = drives.to_host(std::string(1, letter) + ":\\");
        if (!folder) continue;
        std::error_code ec;
        // Links are resolved before the comparison, so a folder that only links to "/" counts;
        // "/home" differs from its root path "/" and is left out.
        const fs::path real = fs::weakly_canonical(*folder, ec);
        if (!ec && real == real.root_path()) letters += letter;
    }
    return letters;
}

}  // namespace quillmar::platform
