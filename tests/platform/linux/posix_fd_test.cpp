// Whole reads and writes on descriptors: content past one buffer, a socket whose peer has gone
// (an error, not a SIGPIPE that ends the test), and the owner closing what it held.
#include "platform/linux/posix_fd.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace quillmar::platform {
namespace {

struct SocketPair {
    UniqueFd a, b;
    SocketPair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        a = UniqueFd(fds[0]);
        b = UniqueFd(fds[1]);
    }
};

TEST(PosixFd, ReadAllTakesEverythingUpToTheEnd) {
    SocketPair s;
    const std::string sent = std::string(100'000, 'x') + "end";  // many reads, many short sends
    std::thread writer([&] {
        EXPECT_TRUE(send_all(s.a.get(), sent));
        EXPECT_TRUE(s.a.close());
    });
    auto got = read_all(s.b.get());
    writer.join();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, sent);
}

TEST(PosixFd, ErrorsAreTheOsText) {
    SocketPair s;
    (void)s.b.close();
    Status gone = send_all(s.a.get(), "hello");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), "Broken pipe (os error 32)");

    UniqueFd write_only(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    auto unreadable = read_all(write_only.get());
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error(), "Bad file descriptor (os error 9)");
}

TEST(PosixFd, AssigningClosesTheDescriptorHeldBefore) {
    UniqueFd held(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int old = held.get();
    ASSERT_GE(old, 0);
    held = UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(held.valid());
    EXPECT_NE(held.get(), old);
    EXPECT_EQ(::fcntl(old, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace quillmar::platform
