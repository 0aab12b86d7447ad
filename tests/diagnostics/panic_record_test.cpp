#include "diagnostics/panic_record.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "common/test_home.hpp"
#include "diagnostics/log_writer.hpp"
#include "platform/clock.hpp"

namespace quillmar::diagnostics {
namespace {

using quillmar::testing::file_names;
using quillmar::testing::read_lines;
using quillmar::testing::FreshState;
using quillmar::testing::TestHome;

// Installs a recording hook as "the previous one", then the shell's hook on top of it.
class PanicRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        support::set_panic_hook([this](const support::PanicInfo& info) {
            std::lock_guard<std::mutex> g(previous_mutex_);
            previous_calls_.push_back(info);
        });
        install_panic_hook();
    }
    void TearDown() override { support::set_panic_hook(nullptr); }
    void init() {
        ASSERT_TRUE(init_diagnostics("1.2.3", "production", "windows-x86_64", "cid").ok());
    }

    // Runs `f`, expecting it to panic; returns the panic information.
    template <class F>
    support::PanicInfo expect_panic(F&& f) {
        try {
            f();
        } catch (const support::PanicError& e) {
            return e.info();
        }
        ADD_FAILURE() << "no panic";
        return {};
    }

    TestHome home_;
    FreshState fresh_;
    std::mutex previous_mutex_;
    std::vector<support::PanicInfo> previous_calls_;
};

TEST_F(PanicRecord, RecordsTheMessageLocationAndLastInvokedCommand) {
    init();
    record_last_invoke("auth_get_token");
    const auto info = expect_panic([] { support::panic("token refresh failed: Bearer abc.def"); });
    ASSERT_EQ(previous_calls_.size(), 1u);
    EXPECT_EQ(previous_calls_[0].message, "token refresh failed: Bearer abc.def");

    EXPECT_EQ(file_names(home_.logs()),
              (std::vector<std::string>{"app.log", "crash.log", "error.log"}));
    auto lines = read_lines(home_.logs() / "crash.log");
    ASSERT_EQ(lines.size(), 1u);
    const auto rec = OrderedJson::parse(lines[0]);
    EXPECT_EQ(rec["level"], "FATAL");
    EXPECT_EQ(rec["module"], "shell.panic");
    EXPECT_EQ(rec["event"], "app_panic");
    EXPECT_EQ(rec["error_code"], "QM-SHELL-PANIC-001");
    const std::string location = info.file + ":" + std::to_string(info.line);
    EXPECT_EQ(rec["context"].dump(),
              OrderedJson({{"lastInvoke", "auth_get_token"},
                           {"location", location},
                           {"message", "token refresh failed: Bearer [REDACTED]"}})
                  .dump());
    const std::string stack = rec["stack"];
    EXPECT_EQ(stack, support::panic_debug_text(info));
    EXPECT_EQ(stack.find("token refresh"), std::string::npos)
        << "the stack never holds the message";
    EXPECT_NE(stack.find(info.file), std::string::npos);
    EXPECT_EQ(read_lines(home_.logs() / "app.log"), lines);
    EXPECT_EQ(read_lines(home_.logs() / "error.log"), lines);
}

TEST_F(PanicRecord, NonTextPayloadAndNoCommandYet) {
    init();
    expect_panic([] { support::panic_without_message(); });
    auto lines = read_lines(home_.logs() / "crash.log");
    ASSERT_EQ(lines.size(), 1u);
    const auto rec = Json::parse(lines[0]);
    EXPECT_EQ(rec["context"]["message"], "panic");
    EXPECT_TRUE(rec["context"]["lastInvoke"].is_null());
    EXPECT_EQ(previous_calls_.size(), 1u);
}

TEST_F(PanicRecord, EscapedExceptionIsRecordedWithItsText) {
    init();
    try {
        throw std::runtime_error("worker failed");
    } catch (...) {
        support::report_escaped_exception(std::current_exception());
    }
    auto lines = read_lines(home_.logs() / "crash.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Json::parse(lines[0])["context"]["message"], "worker failed");
    EXPECT_EQ(previous_calls_.size(), 1u);
}

TEST_F(PanicRecord, BeforeInitialisationNothingIsWrittenAndThePreviousHookRuns) {
    expect_panic([] { support::panic("early"); });
    EXPECT_FALSE(std::filesystem::exists(home_.logs() / "crash.log"));
    ASSERT_EQ(previous_calls_.size(), 1u);
    EXPECT_EQ(previous_calls_[0].message, "early");
}

TEST_F(PanicRecord, PanicInsideTheWriterNeitherHangsNorWritesAndPoisonsTheLock) {
    init();
    record_last_invoke("offline_set_library");
    // The writer reads the clock while it holds the state lock: a panicking clock is a panic
    // raised inside the writer.
    platform::ScopedClock clock(
        {.system_now = []() -> platform::SystemTime { support::panic("clock broke"); },
         .steady_now = {}});
    auto done = std::async(std::launch::async, [] {
        try {
            (void)write_log_record("INFO", "ui", "x");
        } catch (const support::PanicError&) {
            return true;
        }
        return false;
    });
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the panic hook waited on the lock its own thread holds";
        std::quick_exit(1);
    }
    EXPECT_TRUE(done.get()) << "the panic reached the caller";
    ASSERT_EQ(previous_calls_.size(), 1u);
    EXPECT_EQ(previous_calls_[0].message, "clock broke");
    EXPECT_FALSE(std::filesystem::exists(home_.logs() / "crash.log"));
    EXPECT_FALSE(std::filesystem::exists(home_.logs() / "app.log"));

    auto later = write_log_record("INFO", "ui", "after");
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error(), "poisoned lock: another task failed inside");
    EXPECT_EQ(current_correlation_id(), std::nullopt);
    EXPECT_EQ(current_last_invoke(), std::nullopt);
    record_last_invoke("auth_get_token");  // does nothing, does not hang

    // A later panic elsewhere writes nothing either, and still reaches the previous hook.
    expect_panic([] { support::panic("second"); });
    EXPECT_EQ(previous_calls_.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(home_.logs() / "crash.log"));
}

TEST_F(PanicRecord, PanicsOnTwoThreadsEachWriteTheirRecord) {
    init();
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([i] {
            try {
                support::panic("thread " + std::to_string(i));
            } catch (const support::PanicError&) {
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(read_lines(home_.logs() / "crash.log").size(), 2u);
}

}  // namespace
}  // namespace quillmar::diagnostics
