// The command body: the game id rule, which URLs are fetched, the cover-to-header copy and what
// the reply reports.
#include <gtest/gtest.h>

#include "common/log_records.hpp"
#include "common/art_server.hpp"
#include "common/test_home.hpp"
#include "game_art_cache/cache_game_artwork.hpp"

namespace quillmar::game_art_cache {
namespace {

namespace fs = std::filesystem;
using testing::ArtServer;

// Calls cache_game_artwork with various ids and URLs and compares the reply with the game's folder
// and with the requests that reached a local server. A call checks the id, prunes the cache, makes
// the game's folder and then fills in whichever of cover.jpg and header.jpg is absent. Only a bad
// id or a folder that cannot be made fails the call; an image that could not be had is an empty
// path in a successful reply. Files persist between calls within a test, so a test that expects a
// fetch needs a fresh id or a missing file.
class CacheGameArtwork : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(art_downloads_in_flight(), 0); }

    fs::path folder(const std::string& id) const { return home_.artwork() / id; }
    // Returns an optional so that the result compares directly with the reply's paths and can
    // share a conditional expression with std::nullopt.
    static std::optional<std::string> text(const fs::path& p) { return p.string(); }

    testing::TestHome home_;
    testing::FreshState fresh_;
};

TEST_F(CacheGameArtwork, TheGameIdRule) {
    const std::string u200(200, 'a');
    std::string euros;  // 67 three-byte characters: 201 bytes
    // The limit of 200 counts bytes, not characters: these 67 characters are refused at 201 bytes,
    // while the same string less one character, 198 bytes, is accepted.
    for (int i = 0; i < 67; ++i) euros += "\u20ac";
    // White space is trimmed before the other rules apply, including the Unicode spaces U+3000 and
    // U+00A0. Two dots in a row are refused anywhere, even in "a..b", but a single dot inside or
    // in front of a name is fine. A lone "." is refused, as it would name the artwork folder
    // itself.
    struct Case {
        std::string id;
        std::optional<std::string> folder;  // none: "Invalid game identifier."
    } cases[] = {
        {"570", "570"},
        {"  epic:fn  ", std::nullopt},
        {" \u3000steam-570\u00a0\n", "steam-570"},
        {u200, u200},
        {std::string(201, 'a'), std::nullopt},
        {"  " + u200 + "  ", u200},  // the limit counts the trimmed id
        {euros.substr(3), euros.substr(3)},
        {euros, std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"a/b", std::nullopt},
        {"a\\b", std::nullopt},
        {"C:", std::nullopt},
        {"..", std::nullopt},
        {"a..b", std::nullopt},
        {"../escape", std::nullopt},
        {"a.b", "a.b"},
        {".hidden", ".hidden"},
        {".", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Taken anew for each case because the valid ids before it have already left their folders
        // here.
        const std::vector<std::string> before = testing::entry_names(home_.artwork());
        Result<CachedArtworkPaths> r = cache_game_artwork({.game_id = c.id});
        if (!c.folder) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), "Invalid game identifier.");
            EXPECT_EQ(testing::entry_names(home_.artwork()), before) << "the disk was touched";
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_TRUE(fs::is_directory(folder(*c.folder)));
        // With no URLs given and nothing on disk, the call still succeeds and still makes the
        // folder.
        EXPECT_EQ(r->cover_path, std::nullopt);
        EXPECT_EQ(r->header_path, std::nullopt);
    }
    // The listings above see only the artwork folder, so this looks for what "../escape" might
    // have made outside it.
    EXPECT_FALSE(fs::exists(home_.app_data() / "library" / "escape"));
}

TEST_F(CacheGameArtwork, OnlyLowerCaseHttpUrlsAreFetched) {
    ArtServer server;
    server.route("/img.jpg", ArtServer::image("img"));
    const std::string url = server.url("/img.jpg");
    const std::string upper = "HTTP://" + url.substr(7);
    struct Case {
        std::string cover_url;
        bool fetched;
    } cases[] = {
        {url, true},
        {" \t" + url + "\u00a0 ", true},  // trimmed, then fetched
        {upper, false},
        {"HTTPS://127.0.0.1:1/img.jpg", false},
        {"Http://127.0.0.1:1/img.jpg", false},
        {"ftp://127.0.0.1/img.jpg", false},
        {"/img.jpg", false},
        {"//127.0.0.1/img.jpg", false},
        {"", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cover_url);
        const int before = server.total();
        // A new id for each case: a cover already on disk would suppress the fetch being tested.
        const std::string id = "game" + std::to_string(n++);
        Result<CachedArtworkPaths> r = cache_game_artwork({.game_id = id, .cover_url = c.cover_url});
        ASSERT_TRUE(r.ok()) << r.error();
        // Counts requests for any path, so a URL that was altered and then fetched would be
        // noticed too.
        EXPECT_EQ(server.total(), before + (c.fetched ? 1 : 0));
        EXPECT_EQ(r->cover_path, c.fetched ? text(folder(id) / "cover.jpg") : std::nullopt);
    }
}

TEST_F(CacheGameArtwork, OneUrlForBothImagesIsFetchedOnce) {
    ArtServer server;
    server.route("/both.jpg", ArtServer::image("both"));
    const std::string url = server.url("/both.jpg");
    // The header's URL only differs by white space around it.
    Result<CachedArtworkPaths> r = cache_game_artwork({.game_id = "g", .cover_url = url, .header_url = " " + url});
    ASSERT_TRUE(r.ok()) << r.error();
    // One request fills both files: the header is a copy of the cover that was just stored.
    EXPECT_EQ(server.count("/both.jpg"), 1);
    EXPECT_EQ(r->cover_path, text(folder("g") / "cover.jpg"));
    EXPECT_EQ(r->header_path, text(folder("g") / "header.jpg"));
    EXPECT_EQ(testing::read_file(folder("g") / "header.jpg"), "both");
    EXPECT_EQ(testing::entry_names(folder("g")), (std::vector<std::string>{"cover.jpg", "header.jpg"}));
}

TEST_F(CacheGameArtwork, AFailedCoverLeavesTheHeaderToItsOwnDownload) {
    ArtServer server;
    std::atomic<int> calls{0};
    server.route("/art.jpg", [&](const httplib::Request&, httplib::Response& res) {
        // The first request gets a 503 and later ones a 200, so the same URL fails as the cover
        // and works as the header.
        res.status = ++calls == 1 ? 503 : 200;
        res.set_content("header", "image/jpeg");
    });
    const std::string url = server.url("/art.jpg");
    Result<CachedArtworkPaths> r = cache_game_artwork({.game_id = "g", .cover_url = url, .header_url = url});
    ASSERT_TRUE(r.ok()) << r.error();
    // Without a stored cover there is nothing to copy, so equal URLs do not spare the second
    // request.
    EXPECT_EQ(server.count("/art.jpg"), 2);
    EXPECT_EQ(r->cover_path, std::nullopt);
    EXPECT_EQ(r->header_path, text(folder("g") / "header.jpg"));
}

TEST_F(CacheGameArtwork, AnImageOnDiskIsNeverFetchedAgain) {
    ArtServer server;
    server.route("/c1.jpg", ArtServer::image("cover one"));
    server.route("/h1.jpg", ArtServer::image("header one"));
    server.route("/c2.jpg", ArtServer::image("cover two"));
    ASSERT_TRUE(cache_game_artwork({.game_id = "g", .cover_url = server.url("/c1.jpg"), .header_url = server.url("/h1.jpg")}).ok());

    // New URLs, or none at all: the cached files stay and are reported.
    Result<CachedArtworkPaths> again = cache_game_artwork({.game_id = "g", .cover_url = server.url("/c2.jpg")});
    ASSERT_TRUE(again.ok());
    // The file's presence decides, not the URL it came from; a changed URL does not refresh a
    // cached image.
    EXPECT_EQ(server.count("/c2.jpg"), 0);
    EXPECT_EQ(again->cover_path, text(folder("g") / "cover.jpg"));
    // Reported although this call gave no header URL.
    EXPECT_EQ(again->header_path, text(folder("g") / "header.jpg"));
    EXPECT_EQ(testing::read_file(folder("g") / "cover.jpg"), "cover one");

    // A cached cover with the header's URL equal to it: the header is copied, not fetched.
    fs::remove(folder("g") / "header.jpg");
    Result<CachedArtworkPaths> copied = cache_game_artwork({.game_id = "g", .cover_url = server.url("/c2.jpg"), .header_url = server.url("/c2.jpg")});
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(server.count("/c2.jpg"), 0);
    // The header holds "cover one" although its URL serves "cover two". Only the two URLs of this
    // call are compared with each other; where the cached cover came from plays no part.
    EXPECT_EQ(testing::read_file(folder("g") / "header.jpg"), "cover one");
}

TEST_F(CacheGameArtwork, AFailedDownloadIsANullPathNotAnError) {
    ArtServer server;
    server.route("/h.jpg", ArtServer::image("h"));
    Result<CachedArtworkPaths> r = cache_game_artwork({.game_id = "g", .cover_url = server.url("/missing.jpg"),
                                                       .header_url = server.url("/h.jpg")});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->cover_path, std::nullopt);
    EXPECT_EQ(r->header_path, text(folder("g") / "header.jpg"));
    // The failed cover leaves neither an empty file nor a temporary one next to the header.
    EXPECT_EQ(testing::entry_names(folder("g")), std::vector<std::string>{"header.jpg"});
}

TEST_F(CacheGameArtwork, ABodyThatBrokeOffIsFetchedAgainNextTime) {
    ArtServer server;
    std::atomic<int> calls{0};
    server.route("/c.jpg", [&](const httplib::Request&, httplib::Response& res) {
        // Decided once per request and then captured, because the provider below can run several
        // times for one body and must not change its mind halfway.
        const bool broken = ++calls == 1;
        res.set_content_provider(1000, "image/jpeg", [broken](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (broken && offset >= 400) return false;  // the connection ends 600 bytes short
            // The broken reply sends 400 bytes and is cut off at the next call; the good one sends
            // all 1000 at once.
            const std::string chunk(broken ? 400 : 1000, 'c');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    Result<CachedArtworkPaths> first = cache_game_artwork({.game_id = "g", .cover_url = server.url("/c.jpg")});
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first->cover_path, std::nullopt);
    // A partial cover.jpg left here would count as cached, and the next call would report it
    // without fetching the rest.
    EXPECT_TRUE(testing::entry_names(folder("g")).empty());

    Result<CachedArtworkPaths> second = cache_game_artwork({.game_id = "g", .cover_url = server.url("/c.jpg")});
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(server.count("/c.jpg"), 2);
    EXPECT_EQ(fs::file_size(folder("g") / "cover.jpg"), 1000u);
}

TEST_F(CacheGameArtwork, AGameFolderThatCannotBeMadeFailsTheCall) {
    // A plain file under the game's own name stops the folder from being created, though the id
    // itself is valid.
    testing::write_file(folder("g"), "a file in the folder's place");
    Result<CachedArtworkPaths> r = cache_game_artwork({.game_id = "g"});
    ASSERT_FALSE(r.ok());
    // Checks only that a system error number closes the text, not which one.
    EXPECT_TRUE(r.error().ends_with(")") && r.error().find("(os error ") != std::string::npos) << r.error();
}

TEST_F(CacheGameArtwork, ACallPrunesBeforeMakingItsFolder) {
    for (int i = 0; i < 500; ++i) fs::create_directories(folder("old" + std::to_string(i)));
    const auto oldest = std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(std::chrono::seconds(5)));
    // Dated after all folders exist; the others carry the present time, so old7 is clearly the
    // oldest.
    fs::last_write_time(folder("old7"), oldest);
    ASSERT_TRUE(cache_game_artwork({.game_id = "new"}).ok());
    // The 500 old folders lose one to make room, and the new one brings the total back to 500.
    EXPECT_EQ(testing::entry_names(home_.artwork()).size(), 500u);
    EXPECT_FALSE(fs::exists(folder("old7")));
    EXPECT_TRUE(fs::is_directory(folder("new")));
}

}  // namespace
}  // namespace quillmar::game_art_cache
