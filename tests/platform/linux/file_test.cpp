// Single files: only a regular file is read (links followed, a FIFO never waited for, a device
// never read on), a file is read and written at any position, and removing one file never
// removes a folder.
#include "platform/file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "common/child_process.hpp"
#include "common/files.hpp"
#include "common/temp_dir.hpp"
#include "platform/atomic_file.hpp"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(RegularFile, OnlyARegularFileIsReadAndNoneIsWaitedFor) {
    testing::TempDir dir{"qm-file"};
    const fs::path text = dir.write("a.txt", "content");
    const fs::path link = dir / "link.txt";
    fs::create_symlink(text, link);
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        fs::path path;
        std::string read;  // the content, or the error
        bool special;      // refused without reading too
    } cases[] = {
        {"a regular file", text, "content", false},
        {"a link to one", link, "content", false},
        {"nothing", dir / "missing", "No such file or directory (os error 2)", false},
        {"a folder", dir.path(), "Is a directory (os error 21)", false},
        {"a FIFO", fifo, fifo.string() + " is not a regular file", true},
        {"a device that never ends", "/dev/zero", "/dev/zero is not a regular file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reads run in a child with a time limit, because opening a FIFO that has no writer
        // can block without end and would hang the whole test program.
        const auto read = testing::in_child_within(5s, [&] {
            auto whole = read_regular_file(c.path);
            auto opened = File::open_for_reading(c.path);
            // A path that read_regular_file refuses must be refused by open_for_reading too; if it
            // opens, the added words make the comparison below fail.
            if (!whole) return whole.error() + (opened ? std::string(" but it opens") : "");
            return *whole;
        });
        ASSERT_TRUE(read) << "waited at " << c.path;
        EXPECT_EQ(*read, c.read);
        // Only the FIFO and the device are special. The missing path and the folder pass here, and
        // their errors come from the read itself.
        const Status refused = refuse_special_file(c.path);
        EXPECT_EQ(refused ? std::string() : refused.error(), c.special ? c.read : "");
    }
}

TEST(RegularFile, IsReadAndWrittenAtAnyPosition) {
    testing::TempDir dir{"qm-file"};
    const fs::path path = dir / "archive";
    {
        // The target does not exist yet, so this also shows that a replacement can create a file.
        auto part = FileReplacement::begin(path, {.own_temporary = true});
        ASSERT_TRUE(part) << part.error();
        File& f = part->file();
        ASSERT_TRUE(f.write("header--body"));
        EXPECT_EQ(f.position().value(), 12u);
        // "header--body" has 12 bytes and its dashes sit at 6 and 7, so the write in place gives
        // "header++body". Going on to 12 then adds "!" at the end, for 13 bytes in all.
        ASSERT_TRUE(f.seek(6));  // back over a field, as a ZIP writer fills in a size
        ASSERT_TRUE(f.write("++"));
        ASSERT_TRUE(f.seek(12));
        ASSERT_TRUE(f.write("!"));
        EXPECT_EQ(f.size().value(), 13u);
        ASSERT_TRUE(f.sync());
        ASSERT_TRUE(part->commit());
    }
    auto in = File::open_for_reading(path);
    ASSERT_TRUE(in) << in.error();
    char buf[8];
    ASSERT_TRUE(in->seek(6));
    EXPECT_EQ(in->read(buf, 4).value(), 4u);
    EXPECT_EQ(std::string(buf, 4), "++bo");
    // The read before stopped at 10, so it takes this seek to 13 to reach the end, where a read
    // gives 0 and not an error.
    ASSERT_TRUE(in->seek(in->size().value()));
    EXPECT_EQ(in->read(buf, sizeof buf).value(), 0u) << "0 at the end";
    EXPECT_TRUE(in->close());
    EXPECT_FALSE(in->is_open());
}

TEST(RemoveFile, RemovesAFileOrALinkAndNeverAFolder) {
    testing::TempDir dir{"qm-file"};
    const fs::path file = dir.write("token.bin", "x");
    const fs::path target = dir.write("target.bin", "kept");
    const fs::path link = dir / "link.bin";
    fs::create_symlink(target, link);
    const fs::path folder = dir / "folder.bin";
    // An empty folder is the telling case: std::filesystem::remove would delete it, while
    // remove_file must refuse.
    fs::create_directory(folder);

    EXPECT_EQ(remove_file(file).value(), true);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(remove_file(file).value(), false) << "nothing there is no error";
    EXPECT_EQ(remove_file(link).value(), true);
    EXPECT_EQ(testing::read_file(target), "kept") << "the link goes, not what it points to";
    const auto refused = remove_file(folder);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace quillmar::platform
