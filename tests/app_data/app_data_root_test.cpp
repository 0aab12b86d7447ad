/*
 * Tests where the application's data folder is placed, which permissions it gets and how folders
 * from earlier runs are moved into it. Each test sets up a TestHome and a FreshState, lays out
 * folders under home.data(), calls the resolve or move functions and then inspects the file
 * system. Several tests depend on the order of their calls, because the move of the older folder
 * is tried only on first use.
 */
#include "app_data/app_data_root.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "common/test_home.hpp"

namespace quillmar::app_data {
namespace {

namespace fs = std::filesystem;
using quillmar::testing::read_file;
using quillmar::testing::FreshState;
using quillmar::testing::TestHome;
using quillmar::testing::write_file;

// A failed stat is recorded without stopping the test, and the zeroed struct then gives mode 0,
// which no caller expects. The mask keeps the permission bits and drops the file type.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 0777;
}

TEST(AppDataRoot, FirstStartCreatesAnEmptyPrivateRoot) {
    TestHome home;
    FreshState fresh;
    auto root = resolve_app_data_root();
    ASSERT_TRUE(root.ok()) << root.error();
    EXPECT_EQ(*root, home.data() / "Quillmar");
    // Must come before resolve_secrets_dir, which creates "secrets" inside the root.
    EXPECT_TRUE(fs::is_empty(*root));
    EXPECT_EQ(mode_of(*root), 0700u);
    auto secrets = resolve_secrets_dir();
    ASSERT_TRUE(secrets.ok()) << secrets.error();
    EXPECT_EQ(*secrets, home.data() / "Quillmar" / "secrets");
    EXPECT_TRUE(fs::is_directory(*secrets));
}

TEST(AppDataRoot, FoldersInsideAreCreatedPrivateAndEarlierOnesAreTightened) {
    TestHome home;
    FreshState fresh;
    // The mask is process-wide, so it is put back before the first ASSERT, which would leave the
    // function early. 022 would let new folders come out as 0755, so the 0700 expected below
    // cannot be owed to a strict mask in the environment.
    const mode_t old_mask = ::umask(022);
    // An earlier version left these readable by everyone.
    fs::create_directories(home.data() / "Quillmar" / "users" / "old");
    fs::permissions(home.data() / "Quillmar", fs::perms(0755));
    fs::permissions(home.data() / "Quillmar" / "users", fs::perms(0755));
    auto dir = resolve_app_data_dir("users/abc");
    auto secrets = resolve_secrets_dir();
    ::umask(old_mask);
    ASSERT_TRUE(dir.ok()) << dir.error();
    ASSERT_TRUE(secrets.ok()) << secrets.error();
    EXPECT_EQ(*dir, home.data() / "Quillmar" / "users" / "abc");
    // The empty name stands for the root itself. "users" and the root were set to 0755 above,
    // while "users/abc" and "secrets" are new, so both tightening and creation are covered.
    for (const char* p : {"", "users", "users/abc", "secrets"}) EXPECT_EQ(mode_of(home.data() / "Quillmar" / p), 0700u) << p;
}

TEST(AppDataRoot, WebViewStorageOfEarlierRunsMovesIntoTheRoot) {
    TestHome home;
    FreshState fresh;
    // "quillmar" and "Quillmar" differ only in case and must be separate folders here, so the test
    // needs a case-sensitive file system.
    fs::create_directories(home.data() / "quillmar" / "storage");
    write_file(home.data() / "quillmar" / "storage" / "local.db", "someone@example.com");
    const fs::path target = home.data() / "Quillmar" / "webview" / "data";
    move_folder_once(home.data() / "quillmar", target);
    EXPECT_FALSE(fs::exists(home.data() / "quillmar"));
    EXPECT_EQ(read_file(target / "storage" / "local.db"), "someone@example.com");
    // The parent "webview" did not exist before the move, so it has to be created on the way, and
    // private.
    EXPECT_EQ(mode_of(target.parent_path()), 0700u);
    // Once moved, a later folder of that name stays where it is.
    fs::create_directories(home.data() / "quillmar");
    move_folder_once(home.data() / "quillmar", target);
    EXPECT_TRUE(fs::exists(home.data() / "quillmar"));
    EXPECT_TRUE(fs::exists(target / "storage" / "local.db"));
}

TEST(AppDataRoot, MissingParentsAreCreated) {
    TestHome home;
    FreshState fresh;
    // Neither "a" nor "b" exists yet, so resolving has to create three levels.
    home.set("XDG_DATA_HOME", home.data() / "a" / "b");
    auto root = resolve_app_data_root();
    ASSERT_TRUE(root.ok()) << root.error();
    EXPECT_TRUE(fs::is_directory(home.data() / "a" / "b" / "Quillmar"));
}

TEST(AppDataRoot, OnlyTheOlderFolderIsMovedIntoPlace) {
    TestHome home;
    FreshState fresh;
    fs::create_directories(home.data() / "com.quillmar.desktop" / "secrets");
    // The file sits one folder down, which shows that the contents move along with the folder.
    write_file(home.data() / "com.quillmar.desktop" / "secrets" / "auth_jwt_v1.bin", "sealed");
    auto root = resolve_app_data_root();
    ASSERT_TRUE(root.ok()) << root.error();
    EXPECT_FALSE(fs::exists(home.data() / "com.quillmar.desktop"));
    EXPECT_EQ(read_file(*root / "secrets" / "auth_jwt_v1.bin"), "sealed");
}

// With both folders present the newer one wins as it stands: nothing is merged, and the older one
// keeps its file.
TEST(AppDataRoot, BothFoldersPresentMovesNothing) {
    TestHome home;
    FreshState fresh;
    fs::create_directories(home.data() / "com.quillmar.desktop");
    write_file(home.data() / "com.quillmar.desktop" / "old.txt", "old");
    fs::create_directories(home.data() / "Quillmar");
    write_file(home.data() / "Quillmar" / "new.txt", "new");
    auto root = resolve_app_data_root();
    ASSERT_TRUE(root.ok()) << root.error();
    EXPECT_EQ(read_file(home.data() / "com.quillmar.desktop" / "old.txt"), "old");
    EXPECT_EQ(read_file(*root / "new.txt"), "new");
    EXPECT_FALSE(fs::exists(*root / "old.txt"));
}

TEST(AppDataRoot, TheMoveIsTriedOnlyOnFirstUse) {
    TestHome home;
    FreshState fresh;
    // Uses up the one attempt while there is nothing to move. The older folder made afterwards
    // must then stay put, and the second call creates an empty root instead.
    ASSERT_TRUE(resolve_app_data_root().ok());
    fs::remove_all(home.data() / "Quillmar");
    fs::create_directories(home.data() / "com.quillmar.desktop");
    write_file(home.data() / "com.quillmar.desktop" / "old.txt", "old");
    auto root = resolve_app_data_root();
    ASSERT_TRUE(root.ok()) << root.error();
    EXPECT_TRUE(fs::is_empty(*root));
    EXPECT_TRUE(fs::exists(home.data() / "com.quillmar.desktop" / "old.txt"));
}

TEST(AppDataRoot, ConcurrentFirstCallsMoveOnceAndAgree) {
    TestHome home;
    FreshState fresh;
    fs::create_directories(home.data() / "com.quillmar.desktop");
    write_file(home.data() / "com.quillmar.desktop" / "old.txt", "old");
    // Each thread writes only its own element and the vector is never resized, so no lock is
    // needed. A failed call leaves its path empty, which fails the comparison after the joins.
    std::vector<fs::path> got(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&got, i] {
            auto r = resolve_app_data_root();
            if (r) got[i] = *r;
        });
    }
    for (auto& t : threads) t.join();
    for (const auto& p : got) EXPECT_EQ(p, home.data() / "Quillmar");
    EXPECT_EQ(read_file(home.data() / "Quillmar" / "old.txt"), "old");
}

TEST(AppDataRoot, FailedMoveIsDroppedAndTheOldFolderStays) {
    TestHome home;
    FreshState fresh;
    fs::create_directories(home.data() / "com.quillmar.desktop");
    write_file(home.data() / "com.quillmar.desktop" / "old.txt", "old");
    // A dangling link in the root's place: its metadata cannot be read, and a folder cannot be
    // renamed onto it.
    fs::create_symlink(home.data() / "nowhere", home.data() / "Quillmar");
    // Calls the move step directly, so the outcome does not depend on what resolving the root
    // would do with the link.
    migrate_legacy_app_data(home.data());
    EXPECT_EQ(read_file(home.data() / "com.quillmar.desktop" / "old.txt"), "old");
}

TEST(AppDataRoot, RootThatCannotBeCreatedGivesTheFileSystemText) {
    TestHome home;
    FreshState fresh;
    // A regular file where the data folder should be: creating anything beneath it fails with
    // ENOTDIR, which is 20 on Linux.
    write_file(home.data() / "file", "x");
    home.set("XDG_DATA_HOME", home.data() / "file");
    auto root = resolve_app_data_root();
    ASSERT_FALSE(root.ok());
    EXPECT_EQ(root.error(), "Not a directory (os error 20)");
    // The secrets folder lies inside the root, and its error must be the same text with nothing
    // added.
    auto secrets = resolve_secrets_dir();
    ASSERT_FALSE(secrets.ok());
    EXPECT_EQ(secrets.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace quillmar::app_data
