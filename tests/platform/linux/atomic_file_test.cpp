// Replacing a file through a temporary one beside it: the modes each caller asks for, the copy
// variant, content written bit by bit, writers of one file at the same moment, and that a
// failure leaves the old file and no temporary file behind.
#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/temp_dir.hpp"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does, so the tests
// compare with content that is not empty.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // The mask drops the file type bits: a regular file's 0100644 comes back as 0644. If stat
    // failed, the zeroed struct gives 0.
    return st.st_mode & 07777;
}

TEST(ReplaceFile, WritesWithTheModeAskedFor) {
    struct Case {
        const char* what;
        ReplaceOptions options;
        bool stale_wide_temp;  // a temporary file of mode 0666 left by an earlier run
        mode_t mode;
    } cases[] = {
        {"default", {}, false, 0600},
        {"others may read", {.others_may_read = true}, false, 0644},
        {"owner only", {.owner_only = true, .sync_folder = true}, false, 0600},
        {"owner only over a wide left-over", {.owner_only = true}, true, 0600},
    };
    // The umask comes from whoever starts the tests and clears bits when a file is created: 0666
    // becomes 0644 under 022, but 0600 under 077. Pinning it keeps the expected modes independent
    // of the shell.
    const mode_t old_umask = ::umask(022);
    for (const Case& c : cases) {
        testing::TempDir dir;
        const fs::path target = dir.write("f.json", "old");
        if (c.stale_wide_temp) {
            dir.write("f.json.tmp", "stale");
            // Set explicitly, because the umask applies when a file is created and not to a chmod.
            // The target must still end at 0600, so the left-over's wide mode may not travel with
            // the rename.
            fs::permissions(dir / "f.json.tmp", fs::perms(0666));
        }
        ASSERT_TRUE(replace_file_atomically(target, "new", c.options)) << c.what;
        EXPECT_EQ(read(target), "new") << c.what;
        EXPECT_EQ(mode_of(target), c.mode) << c.what;
        EXPECT_FALSE(fs::exists(dir / "f.json.tmp")) << c.what;
    }
    ::umask(old_umask);
}

TEST(ReplaceFile, AFailureLeavesNoTemporaryFile) {
    testing::TempDir dir;
    // A folder with content cannot be renamed over: the failure comes after the write.
    dir.write("sub/x", "x");
    Status s = replace_file_atomically(dir / "sub", "new");
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("(os error"), std::string::npos) << s.error();
    EXPECT_FALSE(fs::exists(dir / "sub.tmp"));
    EXPECT_EQ(read(dir / "sub" / "x"), "x");
}

TEST(ReplaceFile, CopiesAFileWithItsMode) {
    testing::TempDir dir;
    std::string big(200 * 1024, 'x');  // more than one read of the copy loop
    // One odd byte makes the content uneven, so a copy that puts its block in the wrong place does
    // not compare equal.
    big[12345] = 'y';
    const fs::path source = dir.write("db", big);
    // The first test expects 0600 and 0644; 0640 is neither, so a match points to the source's
    // mode and not to a default.
    fs::permissions(source, fs::perms(0640));
    const fs::path backup = dir.write("db.bak", "older backup");
    ASSERT_TRUE(replace_file_with_copy(backup, source));
    EXPECT_EQ(read(backup), big);
    EXPECT_EQ(mode_of(backup), 0640u);
    EXPECT_FALSE(fs::exists(dir / "db.bak.tmp"));

    Status missing = replace_file_with_copy(backup, dir / "none");
    ASSERT_FALSE(missing);
    EXPECT_EQ(read(backup), big);
}

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // A directory is listed in no fixed order. Sorted, the names can be compared as a whole, which
    // shows a left-over whatever it is called.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FileReplacement, TwoWritersOfOneFileKeepTheirContentApart) {
    testing::TempDir dir;
    const fs::path target = dir.write("cover.jpg", "old");
    // Both replacements are open before either writes. Under one shared temporary name their
    // chunks would end up in the same file.
    auto first = FileReplacement::begin(target, {.own_temporary = true});
    auto second = FileReplacement::begin(target, {.own_temporary = true});
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    EXPECT_NE(first->temp_path(), second->temp_path());
    EXPECT_EQ(first->temp_path().parent_path(), dir.path());
    EXPECT_EQ(mode_of(first->temp_path()), 0600u);
    // Their chunks arrive in turns, as two downloads' would.
    const std::string a(3000, 'a'), b(1000, 'b');
    ASSERT_TRUE(first->file().write(a.substr(0, 1500)));
    ASSERT_TRUE(second->file().write(b.substr(0, 500)));
    ASSERT_TRUE(first->file().write(a.substr(1500)));
    ASSERT_TRUE(second->file().write(b.substr(500)));
    EXPECT_EQ(read(target), "old") << "nothing counts before a commit";

    ASSERT_TRUE(first->commit());
    EXPECT_EQ(read(target), a);
    // The last commit wins as a whole: 1000 b's replace 3000 a's, with no tail of the longer
    // content.
    ASSERT_TRUE(second->commit());
    EXPECT_EQ(read(target), b);
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"cover.jpg"});
}

TEST(FileReplacement, WhatIsNotCommittedLeavesTheOldFileAndNoTemporary) {
    struct Case {
        const char* what;
        ReplaceOptions options;
        bool rename_fails;  // committed over a folder that cannot be replaced
    } cases[] = {
        {"given up, fixed temporary", {}, false},
        {"given up, own temporary", {.own_temporary = true}, false},
        {"failed rename, fixed temporary", {.sync_folder = true}, true},
        {"failed rename, own temporary", {.sync_folder = true, .own_temporary = true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::TempDir dir;
        // dir.write gives the path of the written file, so the parent of f/x is the folder f. In
        // both branches the directory holds the single name f, which the last check relies on.
        const fs::path target = c.rename_fails ? dir.write("f/x", "x").parent_path() : dir.write("f", "old");
        {
            // The inner scope destroys part before the checks below. In the given-up cases no
            // commit runs, so its destruction is what has to remove the temporary.
            auto part = FileReplacement::begin(target, c.options);
            ASSERT_TRUE(part) << part.error();
            ASSERT_TRUE(part->file().write("half of the new"));
            // Proves there was a temporary to remove; without it the final listing could pass with
            // no clean-up at all.
            EXPECT_TRUE(fs::exists(part->temp_path()));
            if (c.rename_fails) {
                Status s = part->commit();
                ASSERT_FALSE(s);
                EXPECT_NE(s.error().find("(os error"), std::string::npos) << s.error();
            }
        }
        if (c.rename_fails) {
            EXPECT_EQ(read(target / "x"), "x");
        } else {
            EXPECT_EQ(read(target), "old");
        }
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"f"});
    }
}

TEST(FileReplacement, AFolderThatCannotTakeTheTemporaryIsAnOsError) {
    testing::TempDir dir;
    for (bool own : {false, true}) {
        // The missing parent folder is reported by begin, before any content is written, for both
        // kinds of temporary.
        auto part = FileReplacement::begin(dir / "missing" / "f", {.own_temporary = own});
        ASSERT_FALSE(part);
        EXPECT_EQ(part.error(), "No such file or directory (os error 2)");
    }
}

}  // namespace
}  // namespace quillmar::platform
