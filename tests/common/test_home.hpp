#pragma once
// The folders a test program runs in: one temporary HOME per process (ctest runs every test in
// a process of its own) with the XDG folders inside it, set before main when a header defines a
// static that calls process_test_home(), so no test can reach the real ones; and one
// diagnostics state per process (the writer allows one per run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/log_writer.hpp"

namespace quillmar::testing {

// The process's temporary HOME (data/, config/ and run/ inside it), removed at exit. `tag`
// names the folder on the first call only.
inline const std::filesystem::path& process_test_home(const char* tag = "qm-test") {
    static const std::filesystem::path home = [tag] {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        std::filesystem::path h = tmpl;
        ::setenv("HOME", h.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (h / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (h / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (h / "run").c_str(), 1);
        std::filesystem::create_directories(h / "run");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(process_test_home(), ec);
        });
        return h;
    }();
    return home;
}

// Initialises diagnostics once per process inside the test HOME; the error is empty on success.
inline const std::string& process_diagnostics_error(const char* version = "1.2.3",
                                                    const char* correlation_id = "0b4c8f0e-3c1a-4f3e-9d1e-2a7b6c5d4e3f") {
    static const std::string error = [&] {
        process_test_home();
        Status s = diagnostics::init_diagnostics(version, "production", "windows-x86_64", correlation_id);
        return s.ok() ? std::string() : s.error();
    }();
    return error;
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quillmar::testing
