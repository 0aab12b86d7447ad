// cache_game_artwork: argument decoding and the reply.
#include "game_art_cache/cache_game_artwork.hpp"
#include "main/command_table.hpp"

namespace quillmar::main_app {

std::vector<CommandEntry> artwork_commands() {
    return {
        {"cache_game_artwork", kCacheGameArtwork, Logged::yes,
         [](const CommandArgs& args, const CommandContext&) -> BoundCommand {
             // A value that is no record at all is named against the record it should have been.
             auto input = QM_TRY(read_record_arg<game_art_cache::CacheGameArtworkInput>(
                 args, "input", game_art_cache::decode_cache_game_artwork_input, NonRecord::to_reader));
             return [input]() -> CommandResult {
                 return game_art_cache::to_json(QM_TRY(game_art_cache::cache_game_artwork(input)));
             };
         },
         Lane::artwork},
    };
}

}  // namespace quillmar::main_app
