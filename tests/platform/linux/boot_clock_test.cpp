// The machine's clock and boot as Linux gives them: the kernel's boot id without its line end
// (a stored id must equal the next read), and the monotonic clock, not the wall clock.
#include "platform/boot_clock.hpp"

#include <gtest/gtest.h>
#include <time.h>

#include <regex>

namespace quillmar::platform {
namespace {

TEST(BootClock, LinuxGivesTheKernelsBootAndMonotonicClock) {
    const Result<std::string> id = boot_id();
    ASSERT_TRUE(id.ok()) << id.error();
    EXPECT_TRUE(std::regex_match(*id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << *id;
    EXPECT_EQ(boot_id().value(), *id);

    timespec before{}, after{};
    ::clock_gettime(CLOCK_MONOTONIC, &before);
    const std::int64_t ms = monotonic_ms();
    ::clock_gettime(CLOCK_MONOTONIC, &after);
    EXPECT_GE(ms, before.tv_sec * 1000 + before.tv_nsec / 1'000'000);
    EXPECT_LE(ms, after.tv_sec * 1000 + after.tv_nsec / 1'000'000);
}

}  // namespace
}  // namespace quillmar::platform
