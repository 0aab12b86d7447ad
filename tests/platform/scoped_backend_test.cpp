// The replaceable backends all rest on one scope type: what it installs, what it puts back, and
// that a backend may use its own kind again while it runs.
#include "platform/scoped_backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/clock.hpp"
#include "platform/random.hpp"

namespace quillmar::platform {
namespace {

struct Probe {
    std::function<std::string()> name;
};
using ScopedProbe = ScopedBackend<Probe>;

std::string installed_name() {
    Probe p = ScopedProbe::installed();
    return p.name ? p.name() : "none";
}

TEST(ScopedBackend, NestedScopesPutBackWhatTheyReplaced) {
    EXPECT_EQ(installed_name(), "none");
    {
        ScopedProbe outer({.name = [] { return std::string("outer"); }});
        EXPECT_EQ(installed_name(), "outer");
        {
            ScopedProbe inner({.name = [] { return std::string("inner"); }});
            EXPECT_EQ(installed_name(), "inner");
            // Another kind is untouched by this one.
            EXPECT_FALSE(ScopedClock::installed().system_now);
            EXPECT_FALSE(ScopedRandomSource::installed());
        }
        EXPECT_EQ(installed_name(), "outer");
    }
    EXPECT_EQ(installed_name(), "none");
}

// The opener and the random source are plain std::function types; each has a slot of its own,
// so a scope of one never reaches the other or another module's backend of the same shape.
TEST(ScopedBackend, BackendsOfOneShapeInDifferentSlotsStayApart) {
    using OtherRandom = ScopedBackend<RandomSource, struct OtherSlot>;
    OtherRandom other([](std::uint8_t* out, std::size_t n) { std::fill(out, out + n, std::uint8_t{7}); });
    EXPECT_FALSE(ScopedRandomSource::installed());
    ScopedRandomSource zeros([](std::uint8_t* out, std::size_t n) { std::fill(out, out + n, std::uint8_t{0}); });
    std::uint8_t byte = 1;
    OtherRandom::installed()(&byte, 1);
    EXPECT_EQ(byte, 7);
    ScopedRandomSource::installed()(&byte, 1);
    EXPECT_EQ(byte, 0);
}

// A backend runs after the lock is released, so one that reads its own kind, or installs a
// scope of it, goes on instead of waiting for itself. It runs on a thread so that a regression
// fails here rather than hanging the program.
TEST(ScopedBackend, ABackendMayUseItsOwnKindWhileItRuns) {
    auto outer = std::make_unique<ScopedProbe>(Probe{.name = [] {
        ScopedProbe nested({.name = [] { return std::string("nested"); }});
        return "outer saw " + installed_name();
    }});
    std::packaged_task<std::string()> task(installed_name);
    std::future<std::string> result = task.get_future();
    std::thread(std::move(task)).detach();
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        (void)outer.release();  // ending the scope would wait on the lock the stuck thread holds
        FAIL() << "the backend waited for its own lock";
    }
    EXPECT_EQ(result.get(), "outer saw nested");
    EXPECT_EQ(installed_name(), "outer saw nested");
}

}  // namespace
}  // namespace quillmar::platform
