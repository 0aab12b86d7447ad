#pragma once
// The request and reply of cache_game_artwork, and the rule a game id must follow to name its
// cache folder.
//
//   Result<CacheGameArtworkInput> in = decode_cache_game_artwork_input(Json{{"gameId", "570"}});
//   if (!is_valid_game_id(support::trimmed(in->game_id))) return err(kInvalidGameIdText);
//   reply(to_json(CachedArtworkPaths{.cover_path = "/.../cover.jpg"}));  // {"coverPath":..,"headerPath":null}
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.hpp"
#include "support/result.hpp"

namespace quillmar::game_art_cache {

inline constexpr std::size_t kMaxGameIdBytes = 200;
inline constexpr const char* kInvalidGameIdText = "Invalid game identifier.";

struct CacheGameArtworkInput {
    std::string game_id;                   // untrimmed, as the page sent it
    std::optional<std::string> cover_url{};  // absent and null alike
    std::optional<std::string> header_url{};
};

struct CachedArtworkPaths {
    std::optional<std::string> cover_path;   // set when cover.jpg exists
    std::optional<std::string> header_path;  // set when header.jpg exists
};

// An object, or the array form [gameId, coverUrl, headerUrl]; other members are ignored. The
// error is the reason only ("missing field `gameId`", "invalid type: ..."); the caller names
// the argument.
Result<CacheGameArtworkInput> decode_cache_game_artwork_input(const Json& value);

// For an already trimmed id: 1 to 200 bytes, none of "/", "\", ":" or NUL, no "..", and not
// "." itself (which would name the cache folder).
bool is_valid_game_id(std::string_view trimmed_id);

// {"coverPath": text or null, "headerPath": text or null}, in that order.
OrderedJson to_json(const CachedArtworkPaths& paths);

}  // namespace quillmar::game_art_cache
