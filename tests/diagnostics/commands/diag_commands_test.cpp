#include "diagnostics/commands/diag_commands.hpp"

#include <gtest/gtest.h>

#include "diagnostics/log_writer.hpp"
#include "platform/opener.hpp"
#include "common/log_records.hpp"
#include "common/test_home.hpp"

namespace quillmar::diagnostics {
namespace {

namespace fs = std::filesystem;

// The commands over the real log folder of the test's data home.
class DiagCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Must follow the reset done by fresh_: a state left from an earlier test would be kept,
        // and its logs would go to that test's home. A fatal failure here makes GoogleTest skip
        // the test body, so logs_ is never used unset.
        ASSERT_EQ(testing::start_diagnostics(), "");
        auto dir = resolve_logs_dir();
        ASSERT_TRUE(dir.ok()) << dir.error();
        logs_ = *dir;
    }

    // The lines of one log file whose event is `event`.
    std::vector<Json> records(const char* file, std::string_view event) const {
        std::vector<Json> out;
        for (Json& rec : testing::log_records_at(logs_ / file)) {
            if (rec["event"] == event) out.push_back(std::move(rec));
        }
        return out;
    }

    testing::TestHome home_;
    // Declared after home_, so it is destroyed first and the diagnostics state is cleared while
    // the home's folder still exists.
    testing::FreshState fresh_;
    fs::path logs_;
};

TEST_F(DiagCommands, LogWritesTheRecordAsGivenWithItsContextRedacted) {
    ASSERT_TRUE(diag_log({.level = "ERROR", .module = "ui.api", .event = "ui_fetch_failed", .error_code = "QM-UI-API-001",
                          .context = Json{{"password", "hunter2"}, {"status", 500}}, .stack = "Error\n at f"})
                    .ok());
    ASSERT_TRUE(diag_log({.level = "INFO", .module = "ui.app", .event = "ui_no_context", .error_code = std::nullopt,
                          .context = std::nullopt, .stack = std::nullopt})
                    .ok());

    // Read with no flush or wait, so the test relies on the line being in the file once diag_log
    // has returned.
    auto failed = records("app.log", "ui_fetch_failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["error_code"], "QM-UI-API-001");
    EXPECT_FALSE(failed[0].contains("errorCode"));
    EXPECT_EQ(failed[0]["context"]["password"], "[REDACTED]");
    EXPECT_EQ(failed[0]["context"]["status"], 500);
    EXPECT_EQ(failed[0]["stack"], "Error\n at f");
    EXPECT_EQ(failed[0]["correlation_id"], testing::kTestCorrelationIdDefault);

    // Routed like the shell's own records: ERROR also to error.log, an "api" module also to network.log.
    EXPECT_EQ(records("error.log", "ui_fetch_failed").size(), 1u);
    EXPECT_EQ(records("network.log", "ui_fetch_failed").size(), 1u);

    auto plain = records("app.log", "ui_no_context");
    ASSERT_EQ(plain.size(), 1u);
    // An absent optional must leave its key out altogether; a key holding null would fail here.
    EXPECT_FALSE(plain[0].contains("context"));
    EXPECT_FALSE(plain[0].contains("error_code"));
    EXPECT_FALSE(plain[0].contains("stack"));
}

TEST_F(DiagCommands, LogsStatusListsRegularFilesBytewise) {
    // Empties the folder first, because the list below is compared whole and a file from the log
    // writer would break it.
    for (const auto& e : fs::directory_iterator(logs_)) fs::remove_all(e.path());
    testing::write_file(logs_ / "b.log", "bbb");
    testing::write_file(logs_ / "B.log", "B");
    testing::write_file(logs_ / "app.log.20261216-083000.gz", "gz");
    testing::write_file(logs_ / "\xc3\xa9.log", "");
    testing::write_file(logs_ / "sub" / "inner.log", "not listed");
    testing::write_file(home_.root() / "outside.txt", "12345");
    // A link counts by its target: link.log is listed with the 5 bytes of outside.txt, while
    // dangling.log, which leads nowhere, is left out.
    fs::create_symlink(home_.root() / "outside.txt", logs_ / "link.log");
    fs::create_symlink(home_.root() / "nowhere", logs_ / "dangling.log");

    auto st = diag_logs_status();
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_EQ(st->log_dir, logs_.string());
    EXPECT_EQ(st->correlation_id, testing::kTestCorrelationIdDefault);
    std::vector<std::pair<std::string, std::uint64_t>> got;
    for (const LogFileEntry& f : st->files) got.emplace_back(f.name, f.size_bytes);
    // Order is by byte value: B (0x42), a (0x61), b (0x62), l (0x6c), then 0xc3.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::uint64_t>>{
                       {"B.log", 1}, {"app.log.20261216-083000.gz", 2}, {"b.log", 3}, {"link.log", 5}, {"\xc3\xa9.log", 0}}));

    OrderedJson j = to_json(*st);
    // The first 10 characters show that logDir is written first.
    EXPECT_EQ(j.dump().substr(0, 10), R"({"logDir":)");
    EXPECT_EQ(j["files"][0].dump(), R"({"name":"B.log","sizeBytes":1})");
}

TEST_F(DiagCommands, LogsStatusRecreatesADeletedFolder) {
    fs::remove_all(logs_);
    auto st = diag_logs_status();
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_TRUE(st->files.empty());
    EXPECT_TRUE(fs::is_directory(logs_));
}

TEST_F(DiagCommands, OpenLogsFolderHandsOverItsPath) {
    std::vector<std::string> opened;
    platform::ScopedOpener fake([&](const std::string& t) {
        opened.push_back(t);
        return Status{};
    });
    ASSERT_TRUE(diag_open_logs_folder().ok());
    EXPECT_EQ(opened, std::vector<std::string>{logs_.string()});

    platform::ScopedOpener failing([](const std::string&) { return Status(err("Launcher failed")); });
    EXPECT_EQ(diag_open_logs_folder().error(), "Launcher failed");
}

TEST_F(DiagCommands, CorrelationIdIsTheRunsOwn) {
    EXPECT_EQ(diag_get_correlation_id().value(), testing::kTestCorrelationIdDefault);
    EXPECT_EQ(diag_get_correlation_id().value(), current_correlation_id());
}

}  // namespace
}  // namespace quillmar::diagnostics
