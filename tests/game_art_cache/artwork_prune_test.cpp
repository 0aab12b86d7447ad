// Pruning the art cache to 500 game folders, oldest first, before the current game's folder is
// made.
#include <gtest/gtest.h>

#include <chrono>

#include "common/temp_dir.hpp"
#include "common/test_folder.hpp"
#include "game_art_cache/artwork_prune.hpp"

namespace quillmar::game_art_cache {
namespace {

namespace fs = std::filesystem;

// Fills a cache folder with dated game folders, runs prune_artwork_cache on it and checks which of
// them survive. The limit of 500 includes the folder of the game passed in, so at most 499 others
// may stay, whether or not that game's folder exists yet. Age is the folder's own modification
// time, which the helpers set explicitly to make the order certain. The members must keep their
// order, as each one is built from the one before.
class ArtworkPrune : public ::testing::Test {
protected:
    // A game folder with one file, last modified `seconds` after the epoch (negative: before it).
    void game(const std::string& name, long long seconds) {
        // The file comes first: creating it changes the folder's modification time and would undo
        // a date set earlier.
        testing::write_file(cache_ / name / "cover.jpg", "img");
        const auto sys = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
        fs::last_write_time(cache_ / name, std::chrono::file_clock::from_sys(sys));
    }
    // `count` folders "g0000"... modified at 1,700,000,000 + their number of seconds.
    void games(int count) {
        for (int i = 0; i < count; ++i) game(numbered(i), 1'700'000'000LL + i);
    }
    static std::string numbered(int i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "g%04d", i);
        return buf;
    }
    // Counts every direct entry, plain files included, which matters for the totals in tests that
    // add a stray file.
    std::size_t folders() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(cache_), {})); }

    testing::TempDir folder_{"qm-artcache"};
    testing::TestFolder test_folder_{folder_.path()};
    const fs::path& cache_ = test_folder_.path();
};

TEST_F(ArtworkPrune, KeepsAtMost499OtherGamesOldestGoingFirst) {
    struct Case {
        int others;
        std::size_t left;
        int first_kept;  // the oldest folder still there
    } cases[] = {{0, 0, 0}, {499, 499, 0}, {500, 499, 1}, {600, 499, 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.others);
        // Folders left from the previous case would add to the count of this one.
        test_folder_.clear();
        games(c.others);
        prune_artwork_cache(cache_, "current");
        EXPECT_EQ(folders(), c.left);
        if (c.others == 0) continue;
        EXPECT_FALSE(fs::exists(cache_ / numbered(c.first_kept - 1))) << "an older folder survived";
        EXPECT_TRUE(fs::exists(cache_ / numbered(c.first_kept)));
        EXPECT_TRUE(fs::exists(cache_ / numbered(c.others - 1)));
    }
}

// Another call may be writing into an old game's folder right now: the next oldest goes instead.
TEST_F(ArtworkPrune, AFolderInUseIsCountedButNotRemoved) {
    games(501);
    // 501 others are two too many. g0000 is in use and passed over, g0001 goes, g0002 is passed
    // over, g0003 goes, which makes the 499.
    prune_artwork_cache(cache_, "current", [](std::string_view name) { return name == "g0000" || name == "g0002"; });
    EXPECT_EQ(folders(), 499u);
    for (const char* kept : {"g0000", "g0002", "g0004"}) EXPECT_TRUE(fs::exists(cache_ / kept)) << kept;
    for (const char* gone : {"g0001", "g0003"}) EXPECT_FALSE(fs::exists(cache_ / gone)) << gone;
}

TEST_F(ArtworkPrune, TheCurrentGameAndPlainFilesAreNeitherCountedNorRemoved) {
    games(499);
    game("current", 0);  // the oldest of all, yet it is the call's own folder
    testing::write_file(cache_ / "stray.txt", "not a game");
    prune_artwork_cache(cache_, "current");
    // Nothing was removed: 499 others are within the limit, plus the current game and the file.
    EXPECT_EQ(folders(), 501u);

    // The newest folder is the 500th other, so g0000 has to go although "current" is far older.
    game("one-more", 1'800'000'000LL);
    prune_artwork_cache(cache_, "current");
    EXPECT_TRUE(fs::exists(cache_ / "current" / "cover.jpg"));
    EXPECT_TRUE(fs::exists(cache_ / "stray.txt"));
    EXPECT_FALSE(fs::exists(cache_ / "g0000"));
    EXPECT_EQ(folders(), 501u);  // 499 others, the current game, the file
}

TEST_F(ArtworkPrune, AFolderDatedBefore1970CountsAsOldest) {
    games(499);
    // One day before the epoch, a negative time. If it were read as unsigned, this folder would
    // seem the newest and survive.
    game("zz-from-1969", -86'400);
    game("zz-epoch", 0);
    prune_artwork_cache(cache_, "current");
    EXPECT_FALSE(fs::exists(cache_ / "zz-from-1969"));
    EXPECT_FALSE(fs::exists(cache_ / "zz-epoch"));
    EXPECT_TRUE(fs::exists(cache_ / "g0000"));
    EXPECT_EQ(folders(), 499u);
}

TEST_F(ArtworkPrune, FoldersOfEqualAgeGoInListingOrder) {
    for (int i = 0; i < 501; ++i) game(numbered(i), 1'700'000'000LL);
    std::vector<std::string> listed;
    // Listed before pruning, since the order of a directory listing is not specified and has to be
    // taken from this very folder. Of 501 equals, the first two listed go, so the sort by age must
    // keep ties in place.
    for (const auto& e : fs::directory_iterator(cache_)) listed.push_back(e.path().filename().string());
    prune_artwork_cache(cache_, "current");
    EXPECT_FALSE(fs::exists(cache_ / listed[0]));
    EXPECT_FALSE(fs::exists(cache_ / listed[1]));
    EXPECT_TRUE(fs::exists(cache_ / listed[2]));
}

TEST_F(ArtworkPrune, ALinkedFolderIsRemovedAsALinkOnly) {
    // Appended to the string to make a sibling of the cache; joining with "/" would put the folder
    // inside it.
    const fs::path outside = cache_.string() + "-outside";
    testing::write_file(outside / "keep.txt", "the user's own file");
    games(499);
    fs::create_directory_symlink(outside, cache_ / "linked");
    const auto old = std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(std::chrono::seconds(1)));
    // Set on the target, because last_write_time follows links. With 499 games the link is the
    // 500th other and the oldest.
    fs::last_write_time(outside, old);  // the link's age is its target's

    prune_artwork_cache(cache_, "current");
    // symlink_status looks at the link itself; a plain exists follows it and would also report
    // false for a link left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache_ / "linked")));
    EXPECT_EQ(testing::read_file(outside / "keep.txt"), "the user's own file");
    fs::remove_all(outside);
}

TEST_F(ArtworkPrune, ACacheFolderThatCannotBeListedIsSkipped) {
    prune_artwork_cache(cache_ / "absent", "current");
    testing::write_file(cache_ / "file", "x");
    // prune_artwork_cache reports nothing back, so what is tested here is that it returns without
    // throwing.
    prune_artwork_cache(cache_ / "file", "current");  // ENOTDIR
    EXPECT_FALSE(fs::exists(cache_ / "absent"));
}

}  // namespace
}  // namespace quillmar::game_art_cache
