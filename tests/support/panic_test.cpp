/*
 * Checks how panics reach the installed hook and how the default hook reports them. panic() runs
 * the hook first and then throws PanicError, while report_escaped_exception() runs it for
 * exceptions that did not start as a panic. The hook is shared by the process, so the fixture
 * installs one that records into seen_ and removes it after each test.
 */
#include "support/panic.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quillmar::support {
namespace {

class Panic : public ::testing::Test {
  protected:
    void SetUp() override {
        set_panic_hook([this](const PanicInfo& info) { seen_.push_back(info); });
    }
    // The hook captures this, so it has to go before the fixture is destroyed.
    void TearDown() override { set_panic_hook(nullptr); }
    std::vector<PanicInfo> seen_;
};

TEST_F(Panic, HookRunsBeforeThePanicIsThrown) {
    unsigned line = 0;
    try {
        // The panic must stay on the very next line, or the recorded number no longer matches.
        line = __LINE__ + 1;
        panic("offline key missing");
    } catch (const PanicError& e) {
        ASSERT_EQ(seen_.size(), 1u) << "the hook ran before the catch";
        EXPECT_EQ(e.info().message, "offline key missing");
        EXPECT_STREQ(e.what(), "offline key missing");
        EXPECT_EQ(e.info().line, line);
        EXPECT_NE(e.info().file.find("panic_test.cpp"), std::string::npos);
        EXPECT_EQ(seen_[0].line, line);
    }
    EXPECT_THROW(panic_without_message(), PanicError);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[1].message, std::nullopt);
}

TEST_F(Panic, EscapedExceptionsRunTheHookOnceEach) {
    // Stands in for a thread's outermost handler, where current_exception() is valid only inside
    // the catch.
    const auto escape = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            report_escaped_exception(std::current_exception());
        }
    };
    escape([] { panic("raised"); });  // the hook already ran where it was raised
    EXPECT_EQ(seen_.size(), 1u);
    escape([] { throw std::runtime_error("worker failed"); });
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[1].message, "worker failed");
    // An int carries no what(), so the hook still runs but gets no message.
    escape([] { throw 42; });
    ASSERT_EQ(seen_.size(), 3u);
    EXPECT_EQ(seen_[2].message, std::nullopt);
}

TEST_F(Panic, TakingTheHookLeavesTheDefaultInPlace) {
    PanicHook mine = take_panic_hook();
    ASSERT_TRUE(mine);
    // Taking the hook only uninstalls it; called directly, it still records into seen_.
    mine(PanicInfo{});
    EXPECT_EQ(seen_.size(), 1u);
    PanicHook fallback = take_panic_hook();  // nothing installed now: the default hook
    ASSERT_TRUE(fallback);
    testing::internal::CaptureStderr();
    EXPECT_THROW(panic("to stderr"), PanicError);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("panicked at "), std::string::npos) << err;
    EXPECT_NE(err.find("to stderr"), std::string::npos) << err;
    // Still one entry, so the panic above went to the default hook and not to the one taken.
    EXPECT_EQ(seen_.size(), 1u);
}

// The report names the thread as it was named when started; threads of others have no name.
TEST(PanicReport, NamesTheThread) {
    struct Case {
        const char* what;
        bool own_thread;
        const char* given;  // the name the thread gives itself, if any
        const char* named;
    } cases[] = {
        {"the main thread", false, nullptr, "main"},
        {"a thread nobody named", true, nullptr, "<unnamed>"},
        {"a named thread", true, "qm-worker", "qm-worker"},
    };
    PanicInfo info;
    info.message = "broken";
    info.file = "src/x.cpp";
    info.line = 3;
    info.column = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name is given inside the lambda because a thread names itself; the main thread's
        // case passes none and keeps its own.
        const auto report = [&] {
            if (c.given) name_this_thread(c.given);
            default_panic_hook(info);
        };
        testing::internal::CaptureStderr();
        if (c.own_thread) {
            // Joining at once makes sure the report is written before the captured output is read.
            std::thread(report).join();
        } else {
            report();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("\nthread '") + c.named + "' panicked at src/x.cpp:3:7:\nbroken\n");
    }
}

TEST(PanicDebugText, HoldsTheLocationAndFlagsButNeverTheMessage) {
    PanicInfo info;
    info.message = "secret Bearer abc";
    // The quotes in the path show that the debug text escapes them.
    info.file = "src/a \"b\".cpp";
    info.line = 12;
    info.column = 5;
    info.can_unwind = true;
    info.force_no_backtrace = false;
    const std::string text = panic_debug_text(info);
    EXPECT_EQ(
        text,
        "PanicHookInfo { payload: Any { .. }, location: Location { file: \"src/a \\\"b\\\".cpp\", "
        "line: 12, col: 5 }, can_unwind: true, force_no_backtrace: false }");
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace quillmar::support
