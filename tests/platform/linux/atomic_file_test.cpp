// Replacing a file through a temporary one beside it: the modes each caller asks for, the copy
// variant, and that a failure leaves the old file and no temporary file behind.
#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "common/temp_dir.hpp"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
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
    const mode_t old_umask = ::umask(022);
    for (const Case& c : cases) {
        testing::TempDir dir;
        const fs::path target = dir.write("f.json", "old");
        if (c.stale_wide_temp) {
            dir.write("f.json.tmp", "stale");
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
    big[12345] = 'y';
    const fs::path source = dir.write("db", big);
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

}  // namespace
}  // namespace quillmar::platform
