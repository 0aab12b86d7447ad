/*
 * Runs a single-threaded job queue on real threads and checks job order, error reporting,
 * idleness, shutdown and a failed thread start. Jobs capture the test's locals by reference and
 * record what they did there; the test then reads those locals after wait_idle has returned or
 * after the worker's scope has ended. The worker is therefore declared after whatever its jobs
 * capture, so that it is destroyed first and no job outlives its data. The waits carry a generous
 * limit of ten seconds, which bounds a failure instead of hanging the program.
 */
#include "platform/serial_worker.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/panic.hpp"

namespace quillmar::platform {
namespace {

using namespace std::chrono_literals;

// Posts where a thread can be had.
void post(SerialWorker& worker, std::function<void()> job) { ASSERT_TRUE(worker.post(std::move(job)).ok()); }

TEST(SerialWorker, RunsJobsOneAtATimeInPostOrderOnItsOwnNamedThread) {
    std::mutex mu;
    std::vector<int> order;
    std::vector<std::string> names;
    std::atomic<int> inside{0}, most_inside{0};
    {
        SerialWorker worker("qm-test-worker");
        for (int i = 0; i < 100; ++i) {
            post(worker, [&, i] {
                // Two jobs running at the same time would make this 2, and most_inside would keep
                // that value after both had ended.
                const int now = ++inside;
                most_inside = std::max(most_inside.load(), now);
                // Linux limits a thread name to 16 bytes with its terminator; "qm-test-worker"
                // takes 15 and comes back whole.
                char name[16] = {};
                pthread_getname_np(pthread_self(), name, sizeof name);
                std::lock_guard lock(mu);
                order.push_back(i);
                names.emplace_back(name);
                --inside;
            });
        }
        EXPECT_TRUE(worker.wait_idle(10s));
        EXPECT_TRUE(worker.idle());
    }
    // Stops the test here when jobs are missing, because the indexing below and names.front() need
    // filled vectors.
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(most_inside, 1);
    EXPECT_EQ(names.front(), "qm-test-worker");
}

TEST(SerialWorker, AThrowingJobIsReportedAndTheNextOneRuns) {
    int reports = 0;
    support::PanicHook previous = support::take_panic_hook();
    support::set_panic_hook([&](const support::PanicInfo&) { ++reports; });
    std::atomic<bool> next_ran{false};
    {
        // The scope ends the worker before the hook is put back, so both reports reach the
        // counting hook and the plain int is read after the thread that wrote it has finished.
        SerialWorker worker("qm-test-throw");
        post(worker, [] { throw std::runtime_error("stray"); });
        post(worker, [] { support::panic("boom"); });
        post(worker, [&] { next_ran = true; });
        EXPECT_TRUE(worker.wait_idle(10s));
    }
    support::set_panic_hook(previous);
    EXPECT_TRUE(next_ran);
    // One report for the exception and one for the panic; the third job adds none.
    EXPECT_EQ(reports, 2);
}

TEST(SerialWorker, IdleOnlyOnceTheRunningJobAndTheQueuedOnesEnded) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> done{0};
    SerialWorker worker("qm-test-idle");
    EXPECT_TRUE(worker.idle()) << "nothing posted";
    EXPECT_TRUE(worker.wait_idle(0ms));
    post(worker, [&] {
        released.wait();
        ++done;
    });
    post(worker, [&] { ++done; });
    // The first job is blocked on the promise and the second is queued behind it, so this wait has
    // to run out its 50 ms and return false.
    EXPECT_FALSE(worker.wait_idle(50ms));
    EXPECT_FALSE(worker.idle());
    release.set_value();
    EXPECT_TRUE(worker.wait_idle(10s));
    EXPECT_EQ(done, 2);
}

TEST(SerialWorker, DestroyingTheWorkerWaitsForThePostedJobs) {
    std::atomic<int> done{0};
    {
        // There is deliberately no wait_idle here: a destructor that dropped queued jobs would
        // leave done below 5.
        SerialWorker worker("qm-test-end");
        for (int i = 0; i < 5; ++i) {
            post(worker, [&] {
                std::this_thread::sleep_for(5ms);
                ++done;
            });
        }
    }
    EXPECT_EQ(done, 5);
}

// Jobs posted from several threads at once: each thread's jobs keep their order.
TEST(SerialWorker, JobsFromSeveralThreadsKeepEachThreadsOrder) {
    std::mutex mu;
    std::vector<std::pair<int, int>> seen;  // (poster, n)
    SerialWorker worker("qm-test-many");
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p) {
        posters.emplace_back([&, p] {
            for (int n = 0; n < 200; ++n) {
                post(worker, [&, p, n] {
                    std::lock_guard lock(mu);
                    seen.emplace_back(p, n);
                });
            }
        });
    }
    // Join the posters first, since the worker may be idle for a moment between two posts while
    // more are still to come.
    for (auto& t : posters) t.join();
    ASSERT_TRUE(worker.wait_idle(10s));
    ASSERT_EQ(seen.size(), 800u);
    int next[4] = {0, 0, 0, 0};
    // Posters may interleave freely; next[p] holds the number expected from poster p, so a lost,
    // repeated or swapped job shows up as a mismatch.
    for (const auto& [p, n] : seen) EXPECT_EQ(n, next[p]++) << "poster " << p;
}

// A system out of threads: the job does not run in the poster's place (the main thread would
// then wait on itself), and the worker starts its thread once one can be had.
TEST(SerialWorker, WithoutAThreadAPostRunsNothingAndSaysWhy) {
    std::atomic<bool> ran{false};
    SerialWorker worker("qm-test-none");
    {
        // Each attempt to start a thread fails while this scope lives. It ends before the second
        // post, which then gets a real thread on the same worker.
        ScopedThreadStarter none([](const std::string&, std::size_t, std::function<void()>) {
            return Status(err("Resource temporarily unavailable (os error 11)"));
        });
        const Status posted = worker.post([&] { ran = true; });
        ASSERT_FALSE(posted.ok());
        EXPECT_EQ(posted.error(), "Resource temporarily unavailable (os error 11)");
        EXPECT_FALSE(ran) << "the job ran on the posting thread";
        // The refused job must not stay queued, or the worker would never count as idle without a
        // thread.
        EXPECT_TRUE(worker.idle());
    }
    ASSERT_TRUE(worker.post([&] { ran = true; }).ok());
    EXPECT_TRUE(worker.wait_idle(10s));
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace quillmar::platform
