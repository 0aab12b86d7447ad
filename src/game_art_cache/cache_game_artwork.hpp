#pragma once
// The body of the artwork command: checks the game id, prunes the cache, makes the game's folder
// and fetches cover.jpg and header.jpg into it (each once; the header is a copy of the cover
// when both have one URL). A failed download leaves that image's path null. Calls for different
// games may run at once; calls for one game take turns.
//
//   Result<CachedArtworkPaths> r = cache_game_artwork({.game_id = "570", .cover_url = url});
#include <filesystem>

#include "game_art_cache/artwork_download.hpp"
#include "game_art_cache/artwork_input.hpp"
#include "support/result.hpp"

namespace quillmar::game_art_cache {

// Fails with "Invalid game identifier.", the application-data root's error, or the file-system
// error of creating the game's folder.
Result<CachedArtworkPaths> cache_game_artwork(const CacheGameArtworkInput& input,
                                              const ArtworkDownloadLimits& limits = {});

// root/"library"/"files".
std::filesystem::path artwork_cache_dir(const std::filesystem::path& app_data_root);

}  // namespace quillmar::game_art_cache
