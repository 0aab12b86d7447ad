#include "game_art_cache/artwork_prune.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "support/text.hpp"

namespace quillmar::game_art_cache {

namespace fs = std::filesystem;

namespace {

struct GameFolder {
    fs::path path;
    std::string name;
    std::int64_t age_key = 0;  // seconds since the epoch; 0 when unknown or earlier
};

// Whole seconds since the Unix epoch of the last modification (links followed).
std::int64_t age_key(const fs::path& folder) {
    std::error_code ec;
    const fs::file_time_type t = fs::last_write_time(folder, ec);
    if (ec) return 0;
    const auto since_epoch = std::chrono::file_clock::to_sys(t).time_since_epoch();
    const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    return seconds < 0 ? 0 : seconds;
}

// A name that is not valid UTF-8 is compared as the empty text, so it never matches an id.
std::string name_text(const fs::path& entry) {
    std::u8string u8;
    try {
        u8 = entry.filename().u8string();
    } catch (const std::exception&) {  // a wide name with no UTF-8 form
        return {};
    }
    std::string name(reinterpret_cast<const char*>(u8.data()), u8.size());
    return support::is_valid_utf8(name) ? name : std::string();
}

}  // namespace

void prune_artwork_cache(const fs::path& cache_dir, std::string_view current_game_id,
                         const std::function<bool(std::string_view)>& in_use) {
    std::error_code ec;
    fs::directory_iterator it(cache_dir, ec);
    if (ec) return;

    std::vector<GameFolder> folders;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path& path = it->path();
        std::error_code status_ec;
        if (!fs::is_directory(fs::status(path, status_ec))) continue;
        std::string name = name_text(path);
        if (name == current_game_id) continue;
        folders.push_back({path, std::move(name), age_key(path)});
    }
    if (folders.size() < kArtworkCacheMaxGames) return;

    std::stable_sort(folders.begin(), folders.end(),
                     [](const GameFolder& a, const GameFolder& b) { return a.age_key < b.age_key; });
    std::size_t excess = folders.size() - (kArtworkCacheMaxGames - 1);
    for (std::size_t i = 0; i < folders.size() && excess > 0; ++i) {
        if (in_use && in_use(folders[i].name)) continue;
        // A link is removed as a link: what it points to is not the cache's to delete.
        std::error_code remove_ec;
        fs::remove_all(folders[i].path, remove_ec);
        --excess;
    }
}

}  // namespace quillmar::game_art_cache
