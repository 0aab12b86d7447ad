#pragma once
// Keeps the art cache at 500 game folders: before a game's folder is made, the folders of other
// games modified longest ago are removed until at most 499 of them remain.
//
//   prune_artwork_cache(root / "library" / "files", "570");   // never removes files/570
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

namespace quillmar::game_art_cache {

inline constexpr std::size_t kArtworkCacheMaxGames = 500;

// A folder that cannot be listed is left alone; entries that cannot be read, plain files and a
// folder that cannot be removed are skipped. Nothing is reported. A folder `in_use` names (a call
// for that game is writing into it) is counted but kept, and the next oldest goes in its place.
void prune_artwork_cache(const std::filesystem::path& cache_dir, std::string_view current_game_id,
                         const std::function<bool(std::string_view game_id)>& in_use = {});

}  // namespace quillmar::game_art_cache
