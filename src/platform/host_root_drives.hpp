#pragma once
// The drives of a Wine prefix whose folder is the host's root. A stock prefix maps z: to "/", so
// there "Z:\mnt\games\x.exe" and the host path "/mnt/games/x.exe" are one file.
//
//   std::string letters = platform::host_root_drive_letters(platform::active_wine_prefix());  // "z"
#include <string>

#include "platform/wine_prefix.hpp"

namespace quillmar::platform {

// Lower-case drive letters in alphabetical order; empty without a prefix or such a drive.
std::string host_root_drive_letters(const WinePrefix& prefix);

}  // namespace quillmar::platform
