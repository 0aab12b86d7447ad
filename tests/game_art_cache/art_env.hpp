#pragma once
// The folders and log of the art-cache tests: the process's temporary HOME, set before main so
// no test can reach the real folders, and one diagnostics state for the records.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/log_records.hpp"
#include "common/test_home.hpp"

namespace quillmar::testing {

inline const std::filesystem::path& art_test_home() { return process_test_home("qm-artcache"); }

inline const bool kArtTestHomeReady = (art_test_home(), true);

inline std::filesystem::path art_cache_dir() { return art_test_home() / "data" / "Quillmar" / "library" / "files"; }

inline const std::string& art_diagnostics_error() {
    return process_diagnostics_error("1.2.3", "5a1c9e2d-7b3f-4c8a-9d0e-1f2a3b4c5d6e");
}

#define QM_REQUIRE_ART_DIAGNOSTICS() ASSERT_EQ(::quillmar::testing::art_diagnostics_error(), "")

// Every record in app.log of the given module, oldest first.
inline std::vector<Json> log_records(const std::string& module) { return app_log_records({module}); }

// Names of the entries directly in `dir`, sorted; empty when it cannot be listed.
inline std::vector<std::string> entry_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quillmar::testing
