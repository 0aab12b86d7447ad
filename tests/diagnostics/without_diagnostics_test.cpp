#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "diagnostics/commands/diag_commands.hpp"
#include "diagnostics/export/diagnostics_export.hpp"
#include "platform/opener.hpp"
#include "common/test_home.hpp"
#include "zip_reader.hpp"

namespace quillmar::diagnostics {
namespace {

// Runs in a freshly started copy of this program, where the diagnostics state was never set.
int check_commands_without_state() {
    int failures = 0;
    auto expect = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };
    expect(!current_correlation_id(), "the state is empty in the child");

    Status logged = diag_log({.level = "INFO", .module = "ui.app", .event = "x", .error_code = std::nullopt,
                              .context = std::nullopt, .stack = std::nullopt});
    expect(!logged.ok() && logged.error() == "Diagnostics not initialized", "diag_log refuses");
    auto id = diag_get_correlation_id();
    expect(!id.ok() && id.error() == "Diagnostics not initialized", "no correlation id");

    auto status = diag_logs_status();
    expect(status.ok() && !status->correlation_id, "the folder is listed with correlationId null");

    std::vector<std::string> opened;
    platform::ScopedOpener fake([&](const std::string& t) {
        opened.push_back(t);
        return Status{};
    });
    expect(diag_open_logs_folder().ok() && opened.size() == 1, "the folder still opens");

    auto path = export_diagnostics_zip((testing::process_test_home().root() / "bare.zip").string());
    expect(path.ok(), "the export succeeds");
    if (path.ok()) {
        auto entries = testing::read_zip(*path);
        Json info = entries.empty() ? Json() : Json::parse(entries[0].content);
        expect(info.value("appVersion", "") == "0.0.0", "appVersion 0.0.0");
        expect(info.value("environment", "") == "production", "environment production");
        expect(info.contains("correlationId") && info["correlationId"].is_null(), "correlationId null");
    }
    return failures;
}

TEST(WithoutDiagnostics, CommandsAnswerAndTheExportUsesDefaults) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, not a fork of this one
    EXPECT_EXIT(std::exit(check_commands_without_state()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillmar::diagnostics
