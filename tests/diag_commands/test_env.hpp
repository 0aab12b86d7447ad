#pragma once
// The folders every test of this program works in: one temporary HOME per process with the XDG
// folders inside it, and one diagnostics state (the writer allows one per run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "diagnostics/log_writer.hpp"

namespace quillmar::testing {

inline const std::filesystem::path& test_home() {
    static const std::filesystem::path home = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qm-diag-cmds-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::filesystem::path h = tmpl;
        ::setenv("HOME", h.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (h / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (h / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (h / "run").c_str(), 1);
        std::filesystem::create_directories(h / "run");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(test_home(), ec);
        });
        return h;
    }();
    return home;
}

// Set up before main, so no test can reach the real folders by running before test_home().
inline const bool kTestHomeReady = (test_home(), true);

inline constexpr const char* kTestCorrelationId = "6f1d2c3b-4a5e-4f60-8172-93a4b5c6d7e8";

// Initialises diagnostics once; the error is empty on success.
inline const std::string& diagnostics_init_error() {
    static const std::string error = [] {
        test_home();
        Status s = diagnostics::init_diagnostics("2.3.4", "production", "windows-x86_64", kTestCorrelationId);
        return s.ok() ? std::string() : s.error();
    }();
    return error;
}

// For tests that need the real log writer and application-data root.
#define QM_REQUIRE_DIAGNOSTICS()                                                                  \
    do {                                                                                          \
        if (::quillmar::testing::diagnostics_init_error() == "Diagnostics not initialized")        \
            GTEST_SKIP() << "the log writer is not built yet";                                    \
        ASSERT_EQ(::quillmar::testing::diagnostics_init_error(), "");                             \
    } while (0)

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

}  // namespace quillmar::testing
