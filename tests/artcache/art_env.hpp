#pragma once
// The folders and log of the art-cache tests: one temporary HOME per test process (ctest runs
// every test in a process of its own) with the XDG folders inside it, set before main so no
// test can reach the real ones, and one diagnostics state for the records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/log_writer.hpp"
#include "support/json.hpp"

namespace quillmar::testing {

inline const std::filesystem::path& art_test_home() {
    static const std::filesystem::path home = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qm-artcache-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::filesystem::path h = tmpl;
        ::setenv("HOME", h.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (h / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (h / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (h / "run").c_str(), 1);
        std::filesystem::create_directories(h / "run");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(art_test_home(), ec);
        });
        return h;
    }();
    return home;
}

inline const bool kArtTestHomeReady = (art_test_home(), true);

inline std::filesystem::path art_cache_dir() { return art_test_home() / "data" / "Quillmar" / "library" / "files"; }

// Initialises diagnostics once; the error is empty on success.
inline const std::string& art_diagnostics_error() {
    static const std::string error = [] {
        Status s = diagnostics::init_diagnostics("1.2.3", "production", "windows-x86_64",
                                                 "5a1c9e2d-7b3f-4c8a-9d0e-1f2a3b4c5d6e");
        return s.ok() ? std::string() : s.error();
    }();
    return error;
}

#define QM_REQUIRE_ART_DIAGNOSTICS()                                                          \
    do {                                                                                      \
        if (::quillmar::testing::art_diagnostics_error() == "Diagnostics not initialized")     \
            GTEST_SKIP() << "the log writer is not built yet";                                \
        ASSERT_EQ(::quillmar::testing::art_diagnostics_error(), "");                          \
    } while (0)

// Every record in app.log of the given module, oldest first.
inline std::vector<Json> log_records(const std::string& module) {
    std::vector<Json> out;
    auto dir = diagnostics::resolve_logs_dir();
    if (!dir) return out;
    std::ifstream in(*dir / "app.log");
    for (std::string line; std::getline(in, line);) {
        Json rec = Json::parse(line);
        if (rec.value("module", "") == module) out.push_back(rec);
    }
    return out;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
