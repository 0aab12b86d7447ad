#pragma once
// Where an installed Steam game's executable is, from what the Steam client leaves behind: the
// Steam folder in the registry, the libraries listed in libraryfolders.vdf, the game's app
// manifest and its install folder, which the executable scan picks from.
//
//   std::optional<std::string> exe = find_steam_app_executable(570);   // this machine
//   auto exe2 = find_steam_app_executable(570, host);                  // a given Windows host
//
// Never fails: anything missing or unreadable skips that source or ends with none.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/wine_prefix.hpp"

namespace quillmar::steam_install {

std::optional<std::string> find_steam_app_executable(std::uint32_t app_id, const platform::WindowsHost& host);

// Reads the active Windows host afresh.
std::optional<std::string> find_steam_app_executable(std::uint32_t app_id);

}  // namespace quillmar::steam_install
