#pragma once
// Reading back what the diagnostics writer put in app.log, for tests that check records.
#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/log_writer.hpp"
#include "support/json.hpp"

namespace quillmar::testing {

// The app.log records of the given modules, oldest first; empty when there is no log.
inline std::vector<Json> app_log_records(std::initializer_list<std::string_view> modules) {
    std::vector<Json> out;
    auto dir = diagnostics::resolve_logs_dir();
    if (!dir) return out;
    std::ifstream in(*dir / "app.log");
    for (std::string line; std::getline(in, line);) {
        Json rec = Json::parse(line);
        const std::string module = rec.value("module", "");
        for (std::string_view m : modules) {
            if (module == m) {
                out.push_back(std::move(rec));
                break;
            }
        }
    }
    return out;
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
