/*
 * Checks that PoisonMutex excludes other threads, knows its holder, and becomes poisoned only when
 * an exception unwinds through a guard that was taken before the throw. Once set, the flag stays,
 * and lock() still succeeds but reports it.
 */
#include "support/poison_mutex.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace quillmar::support {
namespace {

TEST(PoisonMutex, ExceptionUnwindingOutOfTheHolderPoisonsForGood) {
    PoisonMutex m;
    EXPECT_FALSE(m.lock().poisoned());
    try {
        // Unwinding destroys g before the handler is entered, so the flag is already set after the
        // try block.
        auto g = m.lock();
        throw std::runtime_error("inside");
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(m.poisoned());
    EXPECT_TRUE(m.lock().poisoned());
    EXPECT_TRUE(m.lock().poisoned()) << "nothing clears the flag";
    EXPECT_STREQ(kPoisonedLockText, "poisoned lock: another task failed inside");
}

TEST(PoisonMutex, ExceptionCaughtInsideTheHolderDoesNotPoison) {
    PoisonMutex m;
    {
        auto g = m.lock();
        try {
            throw std::runtime_error("handled");
        } catch (const std::exception&) {
        }
    }
    EXPECT_FALSE(m.poisoned());
}

TEST(PoisonMutex, LockTakenAndReleasedDuringUnwindingDoesNotPoison) {
    PoisonMutex m;
    struct UsesLockOnTheWayOut {
        PoisonMutex& m;
        // This guard is both taken and released while the exception is in flight, so merely seeing
        // an active exception on release is not enough to poison.
        ~UsesLockOnTheWayOut() { auto g = m.lock(); }
    };
    try {
        UsesLockOnTheWayOut u{m};
        throw std::runtime_error("elsewhere");
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(m.poisoned());
}

TEST(PoisonMutex, KnowsWhetherTheCallingThreadHoldsIt) {
    PoisonMutex m;
    EXPECT_FALSE(m.held_by_current_thread());
    {
        auto g = m.lock();
        EXPECT_TRUE(m.held_by_current_thread());
        // Starts as true so that the false checked below must come from the thread.
        bool other = true;
        std::thread([&] { other = m.held_by_current_thread(); }).join();
        EXPECT_FALSE(other);
    }
    EXPECT_FALSE(m.held_by_current_thread());
}

TEST(PoisonMutex, ExcludesOtherThreads) {
    PoisonMutex m;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10'000; ++i) {
                auto g = m.lock();
                // A plain long, so the total of 4 times 10,000 depends on the mutex alone.
                ++counter;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 40'000);
}

}  // namespace
}  // namespace quillmar::support
