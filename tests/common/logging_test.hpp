#pragma once
// A fixture for tests that check what they log: a home of its own, a fresh diagnostics state and
// the real log writer started in SetUp, and the records of some modules written since then.
//
//   class StoreCommands : public testing::LoggingTest {
//   protected:
//       StoreCommands() : LoggingTest({"shell.ipc", "shell.resolve"}) {}
//   };
//   TEST_F(StoreCommands, X) { call(); EXPECT_EQ(log_.summaries(), ...); }
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/log_records.hpp"
#include "common/test_home.hpp"

namespace quillmar::testing {

class LoggingTest : public ::testing::Test {
protected:
    // The records of `modules` in app.log (none named: every record).
    explicit LoggingTest(std::vector<std::string> modules = {}) : log_(std::move(modules)) {}

    void SetUp() override {
        ASSERT_EQ(start_diagnostics(), "");
        log_.mark();
    }

    TestHome home_;
    FreshState fresh_;
    LogRecordsSince log_;
};

}  // namespace quillmar::testing
