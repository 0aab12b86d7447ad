#pragma once
// One library entry as the web UI sends it, and the reader of the entries text: a JSON array
// of objects {userGameId, gameId, dataJson} (texts; other members ignored) or of arrays of
// those three texts in that order.
//
//   auto rows = parse_cached_library_rows(R"([{"userGameId":"a","gameId":"g","dataJson":"{}"}])");
//
// Errors read "<message> at line L column C", e.g. "missing field `gameId` at line 1 column 30".
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace quillmar::offline_store {

struct CachedLibraryRow {
    std::string user_game_id;
    std::string game_id;
    std::string data_json;
};

Result<std::vector<CachedLibraryRow>> parse_cached_library_rows(std::string_view text);

}  // namespace quillmar::offline_store
