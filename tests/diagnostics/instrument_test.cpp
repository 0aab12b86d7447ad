#include "diagnostics/instrument.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "common/logging_test.hpp"
#include "support/panic.hpp"

namespace quillmar::diagnostics {
namespace {

using namespace std::chrono_literals;

// A fresh diagnostics state per test, logging into the test's own home; log_: the "shell.ipc"
// records.
class Instrument : public testing::LoggingTest {
protected:
    Instrument() : LoggingTest({"shell.ipc"}) {}

    // A monotonic clock that only the body moves.
    platform::SteadyTime now_ = platform::SteadyTime{} + 1000h;
    platform::ScopedClock clock_{{.system_now = {}, .steady_now = [this] { return now_; }}};
};

TEST_F(Instrument, OutcomeRecordByDurationAndResult) {
    struct Case {
        std::chrono::nanoseconds took;
        bool fails;
        const char* event;
        const char* level;
        bool has_code;
        std::uint64_t duration_ms;
    } cases[] = {
        {0ns, false, "invoke_ok", "DEBUG", false, 0},
        {499ms, false, "invoke_ok", "DEBUG", false, 499},
        {499'900'000ns, false, "invoke_ok", "DEBUG", false, 499},
        {500ms, false, "invoke_slow", "WARN", true, 500},
        {2s + 1ms, false, "invoke_slow", "WARN", true, 2001},
        {3ms, true, "invoke_failed", "ERROR", true, 3},
        {10s, true, "invoke_failed", "ERROR", true, 10000},
    };
    for (const auto& c : cases) {
        log_.mark();
        auto r = instrument_command<int>("offline_get_library", [&]() -> Result<int> {
            now_ += c.took;
            if (c.fails) return err("No active offline user");
            return 7;
        });
        EXPECT_EQ(r.ok(), !c.fails);
        auto recs = log_.added();
        ASSERT_EQ(recs.size(), 1u) << c.event;
        const Json& rec = recs.back();
        EXPECT_EQ(rec["event"], c.event);
        EXPECT_EQ(rec["level"], c.level);
        EXPECT_EQ(rec.contains("error_code"), c.has_code);
        if (c.has_code) {
            EXPECT_EQ(rec["error_code"], "QM-SHELL-IPC-001");
        }
        Json ctx = {{"cmd", "offline_get_library"}, {"durationMs", c.duration_ms}};
        if (c.fails) ctx["message"] = "No active offline user";
        EXPECT_EQ(rec["context"], ctx) << c.event << " " << c.took.count();
        EXPECT_TRUE(rec["context"]["durationMs"].is_number_unsigned());
        EXPECT_EQ(current_last_invoke(), std::optional<std::string>("offline_get_library"));
    }
}

TEST_F(Instrument, FailureMessageIsRedactedOnlyInTheLog) {
    const std::string text =
        "API 401: Bearer abc123token for someone@example.com "
        "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJlX3ZhbHVl";
    auto r = instrument_command<std::string>("fetch_steam_openid_start_url", [&]() -> Result<std::string> {
        return err(text);
    });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), text) << "the page gets the text unchanged";
    auto recs = log_.added();
    ASSERT_EQ(recs.size(), 1u);
    const std::string logged = recs[0]["context"]["message"];
    EXPECT_EQ(logged.find("abc123token"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("someone@example.com"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("eyJhbGciOiJIUzI1NiJ9"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Bearer [REDACTED]"), std::string::npos) << logged;
}

TEST_F(Instrument, NestedCallIsRecordedInsideTheOuterSpan) {
    auto r = instrument_command<std::nullptr_t>("auth_set_token", [&]() -> Result<std::nullptr_t> {
        now_ += 2ms;
        auto inner = instrument_command<std::nullptr_t>("auth_clear_token", [&]() -> Result<std::nullptr_t> {
            now_ += 600ms;
            return nullptr;
        });
        now_ += 1ms;
        return inner;
    });
    ASSERT_TRUE(r.ok());
    auto recs = log_.added();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0]["context"], (Json{{"cmd", "auth_clear_token"}, {"durationMs", 600}}));
    EXPECT_EQ(recs[0]["event"], "invoke_slow");
    EXPECT_EQ(recs[1]["context"], (Json{{"cmd", "auth_set_token"}, {"durationMs", 603}}));
    EXPECT_EQ(current_last_invoke(), std::optional<std::string>("auth_clear_token"));
}

TEST_F(Instrument, PanickingBodyWritesNoOutcomeButLeavesTheBreadcrumb) {
    support::PanicHook previous = support::take_panic_hook();
    support::set_panic_hook([](const support::PanicInfo&) {});
    EXPECT_THROW((void)instrument_command<int>("launch_game", []() -> Result<int> { support::panic("boom"); }),
                 support::PanicError);
    support::set_panic_hook(previous);
    EXPECT_TRUE(log_.added().empty());
    EXPECT_EQ(current_last_invoke(), std::optional<std::string>("launch_game"));
}

// Runs in a fresh process (threadsafe death-test style re-executes the binary), where nothing
// has initialised the diagnostics, in that process's own home (removed when it exits).
TEST(InstrumentWithoutDiagnostics, CommandsBehaveAsUsualAndNothingIsWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const testing::TestHome& home = testing::process_test_home();
            auto ok = instrument_command<int>("diag_logs_status", []() -> Result<int> { return 5; });
            auto bad = instrument_command<int>("diag_logs_status", []() -> Result<int> { return err("nope"); });
            bool fine = ok.ok() && *ok == 5 && !bad.ok() && bad.error() == "nope" &&
                        !current_last_invoke() && !std::filesystem::exists(home.app_data());
            std::exit(fine ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillmar::diagnostics
