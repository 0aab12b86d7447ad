// The files of the data root are written only where a regular file is (links followed): a FIFO,
// a device or a socket in a file's place is an error that names it, given at once, never a wait
// for someone to open the FIFO's other end. A log file that others may read becomes the user's
// alone with its next line.
#include "platform/private_files.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "common/child_process.hpp"
#include "common/temp_dir.hpp"

namespace quillmar::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

mode_t permission_bits(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(PrivateFiles, NoFileButARegularOneIsOpenedAndNoneIsWaitedFor) {
    testing::TempDir dir{"qm-private"};
    const fs::path fifo = dir.path() / "startup.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path linked_fifo = dir.path() / "app.log";
    fs::create_symlink(fifo, linked_fifo);
    const fs::path device = dir.path() / "error.log";
    fs::create_symlink("/dev/null", device);
    const fs::path socket_file = dir.path() / "network.log";
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, socket_file.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ::close(fd);
    }
    const std::pair<const char*, std::function<Status(const fs::path&)>> calls[] = {
        {"append_whole", [](const fs::path& p) { return append_whole(p, "line\n"); }},
        {"create_private_file", [](const fs::path& p) { return create_private_file(p); }},
    };
    for (const fs::path& path : {fifo, linked_fifo, device, socket_file}) {
        for (const auto& [name, call] : calls) {
            const auto said = testing::in_child_within(5s, [&, &call = call] {
                const Status s = call(path);
                return s ? std::string("written") : s.error();
            });
            ASSERT_TRUE(said) << name << " waited at " << path;
            EXPECT_EQ(*said, path.string() + " is not a regular file") << name;
        }
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A log file moved to another disk behind a link is still written, through the link; one left
// readable by others (an older version, a copy) is the user's alone after its next line.
TEST(PrivateFiles, LinksAreFollowedAndLooseModesTightened) {
    testing::TempDir dir{"qm-private"};
    const fs::path elsewhere = dir.path() / "other-disk" / "app.log";
    fs::create_directories(elsewhere.parent_path());
    testing::write_file(elsewhere, "first\n");
    const fs::path link = dir.path() / "app.log";
    fs::create_symlink(elsewhere, link);
    ASSERT_TRUE(append_whole(link, "second\n"));
    EXPECT_EQ(testing::read_file(elsewhere), "first\nsecond\n");
    EXPECT_TRUE(fs::is_symlink(link));

    for (const mode_t loose : {0644, 0666, 0604, 0640}) {
        const fs::path file = dir.path() / ("loose-" + std::to_string(loose) + ".log");
        testing::write_file(file, "old\n");
        ASSERT_EQ(::chmod(file.c_str(), loose), 0);
        ASSERT_TRUE(append_whole(file, "new\n"));
        EXPECT_EQ(permission_bits(file), 0600u) << std::oct << loose;
        EXPECT_EQ(testing::read_file(file), "old\nnew\n");
    }
}

}  // namespace
}  // namespace quillmar::platform
