#include "game_art_cache/cache_game_artwork.hpp"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "app_data/app_data_root.hpp"
#include "game_art_cache/artwork_prune.hpp"
#include "platform/app_data_dir.hpp"
#include "platform/atomic_file.hpp"
#include "support/text.hpp"

namespace quillmar::game_art_cache {

namespace fs = std::filesystem;

namespace {

fs::path path_from_utf8(std::string_view text) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string path_text(const fs::path& p) {
    const std::u8string u8 = p.u8string();
    return support::utf8_lossy(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()));
}

// Any entry whose metadata can be read counts: an image is fetched once.
bool is_cached(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::status(p, ec));
}

// The trimmed URL when it is one to download: the schemes are compared exactly, in lower case.
std::optional<std::string> downloadable_url(const std::optional<std::string>& url) {
    if (!url) return std::nullopt;
    std::string t = support::trimmed(*url);
    if (support::starts_with(t, "http://") || support::starts_with(t, "https://")) return t;
    return std::nullopt;
}

// The games whose calls are running. Calls for one game take turns, so the second finds what the
// first fetched (an image is fetched once) and two never write one file; the pruning of one call
// leaves the folders the others are writing into.
struct GamesInProgress {
    std::mutex mu;
    std::condition_variable turn_ended;
    std::set<std::string, std::less<>> ids;
    std::mutex pruning;  // one pruning at a time: two side by side would each remove the oldest
};

GamesInProgress& games_in_progress() {
    static GamesInProgress* games = new GamesInProgress;  // never destroyed: a call may outlive exit
    return *games;
}

class GameTurn {
public:
    explicit GameTurn(const std::string& game_id) : id_(game_id) {
        GamesInProgress& g = games_in_progress();
        std::unique_lock lock(g.mu);
        g.turn_ended.wait(lock, [&] { return !g.ids.contains(id_); });
        g.ids.insert(id_);
    }
    ~GameTurn() {
        GamesInProgress& g = games_in_progress();
        std::lock_guard lock(g.mu);
        g.ids.erase(id_);
        g.turn_ended.notify_all();
    }
    GameTurn(const GameTurn&) = delete;
    GameTurn& operator=(const GameTurn&) = delete;

private:
    std::string id_;
};

bool game_in_progress(std::string_view game_id) {
    GamesInProgress& g = games_in_progress();
    std::lock_guard lock(g.mu);
    return g.ids.contains(game_id);
}

}  // namespace

Result<CachedArtworkPaths> cache_game_artwork(const CacheGameArtworkInput& input, const ArtworkDownloadLimits& limits) {
    const std::string game_id = support::trimmed(input.game_id);
    if (!is_valid_game_id(game_id)) return err(kInvalidGameIdText);

    const GameTurn turn(game_id);
    const fs::path root = QM_TRY(app_data::resolve_app_data_root());
    const fs::path cache_dir = artwork_cache_dir(root);
    {
        std::lock_guard lock(games_in_progress().pruning);
        prune_artwork_cache(cache_dir, game_id, game_in_progress);
    }

    const fs::path game_dir = cache_dir / path_from_utf8(game_id);
    QM_TRY(platform::create_private_dir_all(game_dir, root));
    const fs::path cover = game_dir / "cover.jpg";
    const fs::path header = game_dir / "header.jpg";

    // Download failures leave the image missing; the reply says so with a null path.
    const std::optional<std::string> cover_url = downloadable_url(input.cover_url);
    if (cover_url && !is_cached(cover)) (void)download_artwork_file(*cover_url, cover, limits);

    const std::optional<std::string> header_url = downloadable_url(input.header_url);
    if (header_url && !is_cached(header)) {
        const bool same_url = input.cover_url && support::trimmed(*input.cover_url) == *header_url;
        if (same_url && is_cached(cover)) {
            // Through a temporary file of its own, as downloads are, so a copy cut short is never
            // taken as cached; a failed copy leaves the header missing.
            (void)platform::replace_file_with_copy(header, cover, {.own_temporary = true});
        } else {
            (void)download_artwork_file(*header_url, header, limits);
        }
    }

    CachedArtworkPaths paths;
    if (is_cached(cover)) paths.cover_path = path_text(cover);
    if (is_cached(header)) paths.header_path = path_text(header);
    return paths;
}

fs::path artwork_cache_dir(const fs::path& app_data_root) { return app_data_root / "library" / "files"; }

}  // namespace quillmar::game_art_cache
