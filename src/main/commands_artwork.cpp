// cache_game_artwork: argument decoding and the reply.
#include "game_art_cache/cache_game_artwork.hpp"
#include "main/command_table.hpp"

namespace quillmar::main_app {

std::vector<CommandEntry> artwork_commands() {
    return {
        // A value that is no record at all is named against the record it should have been.
        {"cache_game_artwork", kCacheGameArtwork, Logged::yes,
         bind_command(record_arg<game_art_cache::CacheGameArtworkInput>(
                          "input", game_art_cache::decode_cache_game_artwork_input, NonRecord::to_reader),
                      [](const game_art_cache::CacheGameArtworkInput& input) {
                          return game_art_cache::cache_game_artwork(input);
                      }),
         Lane::artwork},
    };
}

}  // namespace quillmar::main_app
