/*
 * Runs small callables through run_on_context_thread and checks the thread they get and the answer
 * that comes back. A callable that returns gives true, and one that panics or throws gives false
 * after the panic hook has seen its message. The callables write to the test's locals by
 * reference, so the tests rely on the call not returning before the callable is done.
 */
#include "main/context_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include "support/panic.hpp"

namespace quillmar::main_app {
namespace {

TEST(ContextThread, RunsOnANamedThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    char name[32] = {};
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    ASSERT_TRUE(run_on_context_thread([&] {
        pthread_attr_t attr;
        // A failed ASSERT leaves only the lambda; stack then stays 0 and the size check below
        // fails too.
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        pthread_getname_np(pthread_self(), name, sizeof name);
        other_thread = !pthread_equal(caller, pthread_self());
    }));
    EXPECT_GE(stack, 8u * 1024 * 1024);
    EXPECT_STREQ(name, "qm-context");
    EXPECT_TRUE(other_thread);
}

TEST(ContextThread, APanicInsideIsReportedAndAnswered) {
    std::vector<std::string> reported;
    support::PanicHook previous = support::take_panic_hook();
    support::set_panic_hook([&](const support::PanicInfo& i) { reported.push_back(i.message.value_or("")); });
    EXPECT_FALSE(run_on_context_thread([] { support::panic("bad constant"); }));
    EXPECT_FALSE(run_on_context_thread([] { throw std::logic_error("stray"); }));
    EXPECT_TRUE(run_on_context_thread([] {}));
    support::set_panic_hook(previous);
    EXPECT_EQ(reported, (std::vector<std::string>{"bad constant", "stray"}));
}

// One byte is below the smallest stack pthreads accept, hence error 22 (EINVAL).
TEST(ContextThread, AThreadThatCannotStartIsAPanicOfTheCaller) {
    support::PanicHook previous = support::take_panic_hook();
    support::set_panic_hook([](const support::PanicInfo&) {});
    bool ran = false;
    try {
        (void)run_on_context_thread([&] { ran = true; }, /*stack_bytes=*/1);
        ADD_FAILURE() << "no panic";
    } catch (const support::PanicError& e) {
        EXPECT_STREQ(e.what(), "unable to create thread with 8MiB stack: Invalid argument (os error 22)");
    }
    support::set_panic_hook(previous);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quillmar::main_app
