#pragma once
// Reading back what the diagnostics writer put in app.log, for tests that check records.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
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

// Every record of one file ("app.log", "startup.log", ...) of the logs folder the environment
// names, oldest first; empty when there is no such file.
inline std::vector<Json> log_file_records(const char* file) {
    auto dir = diagnostics::resolve_logs_dir();
    if (!dir) return {};
    return log_records_at(*dir / file);
}

inline std::vector<Json> app_log_records() { return log_file_records("app.log"); }

// The app.log records of the given modules, oldest first.
inline std::vector<Json> app_log_records(std::initializer_list<std::string_view> modules) {
    std::vector<Json> out;
    for (Json& rec : app_log_records()) {
        const std::string module = rec.value("module", "");
        if (std::find(modules.begin(), modules.end(), module) != modules.end()) out.push_back(std::move(rec));
    }
    return out;
}

// "LEVEL module event code context" of one app.log line, enough to compare records and their
// order at a glance.
inline std::string record_summary(const std::string& line) {
    Json r = Json::parse(line);
    std::string s = r["level"].get<std::string>() + " " + r["module"].get<std::string>() + " " +
                    r["event"].get<std::string>();
    s += " " + (r.contains("error_code") ? r["error_code"].get<std::string>() : std::string("-"));
    s += " " + (r.contains("context") ? r["context"].dump() : std::string("-"));
    return s;
}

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

}  // namespace quillmar::testing
