#pragma once
// Reading back what the diagnostics writer put in app.log, for tests that check records.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/log_writer.hpp"
#include "support/json.hpp"

namespace quillmar::testing {

// Every record of the log file at `path`, oldest first; empty when there is no such file.
inline std::vector<Json> log_records_at(const std::filesystem::path& path) {
    std::vector<Json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
    return out;
}

// "LEVEL module event code context" of one record, enough to compare records and their order at
// a glance.
inline std::string record_summary(const Json& r) {
    std::string s = r.at("level").get<std::string>() + " " + r.at("module").get<std::string>() + " " +
                    r.at("event").get<std::string>();
    s += " " + (r.contains("error_code") ? r["error_code"].get<std::string>() : std::string("-"));
    s += " " + (r.contains("context") ? r["context"].dump() : std::string("-"));
    return s;
}
// The same of one app.log line.
inline std::string record_summary(const std::string& line) { return record_summary(Json::parse(line)); }

// [event, level, code ("" for none), context (null for none)] of each record from `first` on;
// with `drop_duration` the instrumentation's durationMs leaves the contexts (it varies per run).
inline std::vector<Json> record_summaries(const std::vector<Json>& records, std::size_t first,
                                          bool drop_duration = false) {
    std::vector<Json> out;
    for (std::size_t i = first; i < records.size(); ++i) {
        Json ctx = records[i].value("context", Json(nullptr));
        if (drop_duration && ctx.is_object()) ctx.erase("durationMs");
        out.push_back(Json::array({records[i]["event"], records[i]["level"], records[i].value("error_code", ""), ctx}));
    }
    return out;
}

// The records one log file gained since a mark, for a test that checks what its steps logged.
// The file is one of the logs folder the environment names ("app.log", "startup.log"), read anew
// on every call, or a whole path; with modules named, only their records count.
//
//   LogRecordsSince log({"shell.ipc"});   // app.log; mark once diagnostics has started
//   log.mark();
//   call();
//   EXPECT_EQ(log.added().size(), 1u);
//   EXPECT_EQ(log.summaries(), (std::vector<Json>{Json::array({"invoke_ok", "DEBUG", "", ctx})}));
class LogRecordsSince {
public:
    explicit LogRecordsSince(std::vector<std::string> modules = {}, std::filesystem::path file = "app.log")
        : modules_(std::move(modules)), file_(std::move(file)) {}

    // Every record that counts, oldest first; empty while there is no such file.
    std::vector<Json> all() const {
        std::vector<Json> out;
        if (file_.is_absolute()) {
            out = log_records_at(file_);
        } else if (auto dir = diagnostics::resolve_logs_dir()) {
            out = log_records_at(*dir / file_);
        }
        if (modules_.empty()) return out;
        std::erase_if(out, [this](const Json& rec) {
            return std::find(modules_.begin(), modules_.end(), rec.value("module", "")) == modules_.end();
        });
        return out;
    }
    // From here on: what is there now no longer counts as added.
    void mark() { before_ = all().size(); }
    // The records since the mark, oldest first.
    std::vector<Json> added() const {
        std::vector<Json> records = all();
        records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(std::min(before_, records.size())));
        return records;
    }
    // record_summaries of the records since the mark.
    std::vector<Json> summaries(bool drop_duration = false) const { return record_summaries(all(), before_, drop_duration); }

private:
    std::vector<std::string> modules_;
    std::filesystem::path file_;
    std::size_t before_ = 0;
};

}  // namespace quillmar::testing
