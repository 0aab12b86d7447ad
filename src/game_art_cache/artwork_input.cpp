/*
 * Turns the page's JSON into an input record, tests whether an id can serve as a single folder
 * name, and turns the resulting paths back into JSON. Decoding neither trims nor checks the id, so
 * a caller must do both before building a path from it.
 */
#include "game_art_cache/artwork_input.hpp"

#include <span>

#include "support/json_record.hpp"

namespace quillmar::game_art_cache {

namespace {

constexpr std::string_view kFields[] = {"gameId", "coverUrl", "headerUrl"};

}  // namespace

Result<CacheGameArtworkInput> decode_cache_game_artwork_input(const Json& value) {
    if (!value.is_object() && !value.is_array()) {
        return err(support::json_type_error(value, "struct CacheGameArtworkInput"));
    }
    support::RecordReader r = QM_TRY(support::RecordReader::open(value, kFields));
    CacheGameArtworkInput input;
    input.game_id = QM_TRY(r.text("gameId"));
    input.cover_url = QM_TRY(r.optional_text("coverUrl"));
    input.header_url = QM_TRY(r.optional_text("headerUrl"));
    return input;
}

bool is_valid_game_id(std::string_view id) {
    if (id.empty() || id.size() > kMaxGameIdBytes) return false;
    if (id == ".") return false;
    // The length 4 is given because a view made from the bare literal would end before the NUL and
    // never look for it.
    if (id.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
    // Refused anywhere in the id, so "a..b" fails too.
    return id.find("..") == std::string_view::npos;
}

OrderedJson to_json(const CachedArtworkPaths& paths) {
    OrderedJson out = OrderedJson::object();
    out["coverPath"] = paths.cover_path ? OrderedJson(*paths.cover_path) : OrderedJson(nullptr);
    out["headerPath"] = paths.header_path ? OrderedJson(*paths.header_path) : OrderedJson(nullptr);
    return out;
}

}  // namespace quillmar::game_art_cache
