// cache_game_artwork: argument decoding and the reply.
#include "game_art_cache/cache_game_artwork.hpp"
#include "main/command_table.hpp"

namespace quillmar::main_app {

namespace {

Result<game_art_cache::CacheGameArtworkInput> read_artwork_input(const CommandArgs& args) {
    // A value that is no record at all is named against the record it should have been.
    if (args.body && args.body->is_object()) {
        auto it = args.body->find("input");
        if (it != args.body->end() && !it->is_object() && !it->is_array()) {
            return err(arg_error(args.command, "input", game_art_cache::decode_cache_game_artwork_input(*it).error()));
        }
    }
    return read_record_arg<game_art_cache::CacheGameArtworkInput>(args, "input",
                                                                  game_art_cache::decode_cache_game_artwork_input);
}

}  // namespace

std::vector<CommandEntry> artwork_commands() {
    return {
        {"cache_game_artwork", kCacheGameArtwork, Logged::yes,
         [](const CommandArgs& args, const CommandContext&) -> BoundCommand {
             game_art_cache::CacheGameArtworkInput input = QM_TRY(read_artwork_input(args));
             return [input]() -> CommandResult {
                 return game_art_cache::to_json(QM_TRY(game_art_cache::cache_game_artwork(input)));
             };
         },
         Lane::artwork},
    };
}

}  // namespace quillmar::main_app
