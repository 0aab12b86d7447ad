#pragma once
// The folders and process-wide state tests start from, so no test reaches the real user's data
// and no test sees what another test of the same program left behind:
//
//   TestHome home;            // one test's own HOME and XDG folders, the old values restored after
//   FreshState fresh;         // no diagnostics state, an untried app-data gate; cleared again after
//   ASSERT_EQ(start_diagnostics(), "");   // the real writer, logging into home.logs()
//
// Programs whose tests share one state instead call process_test_home() from a static that runs
// before main, and process_diagnostics_error() once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_data/app_data_root.hpp"
#include "common/temp_dir.hpp"
#include "diagnostics/log_writer.hpp"

namespace quillmar::testing {

inline constexpr const char* kTestCorrelationIdDefault = "0b4c8f0e-3c1a-4f3e-9d1e-2a7b6c5d4e3f";

// A throw-away HOME (root/home) with XDG_DATA_HOME (root/data), XDG_CONFIG_HOME (root/config),
// XDG_CACHE_HOME (root/cache) and XDG_RUNTIME_DIR (root/run, 0700) for one test; every variable
// it touches gets its old value back at scope end.
class TestHome {
public:
    explicit TestHome(const char* tag = "qm-home") : dir_(tag) {
        set("HOME", home());
        set("XDG_DATA_HOME", data());
        set("XDG_CONFIG_HOME", config());
        set("XDG_CACHE_HOME", root() / "cache");
        set("XDG_RUNTIME_DIR", runtime());
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(data());
        std::filesystem::create_directories(runtime());
        ::chmod(runtime().c_str(), 0700);
    }
    ~TestHome() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path home() const { return root() / "home"; }
    std::filesystem::path data() const { return root() / "data"; }
    std::filesystem::path config() const { return root() / "config"; }
    std::filesystem::path runtime() const { return root() / "run"; }
    // The application-data root and the folders the shell keeps in it.
    std::filesystem::path app_data() const { return data() / "Quillmar"; }
    std::filesystem::path logs() const { return app_data() / "logs"; }
    std::filesystem::path secrets() const { return app_data() / "secrets"; }

    // Points the variable elsewhere (none: unsets it) for the rest of the test.
    void set(const std::string& name, const std::optional<std::filesystem::path>& value) {
        const char* old = ::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) ::setenv(name.c_str(), value->c_str(), 1);
        else ::unsetenv(name.c_str());
    }

private:
    TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The process-wide state of the library as a new run has it: no diagnostics state (an unpoisoned
// lock) and an app-data root that has not tried moving the older folder yet. Cleared again at
// scope end, so the state never points into a home that is gone. Declare it after the TestHome.
class FreshState {
public:
    FreshState() { reset(); }
    ~FreshState() { reset(); }
    FreshState(const FreshState&) = delete;
    FreshState& operator=(const FreshState&) = delete;

private:
    static void reset() {
        diagnostics::reset_diagnostics_for_tests();
        app_data::reset_app_data_gate_for_tests();
    }
};

// Initialises diagnostics in the current HOME; the error, empty on success.
inline std::string start_diagnostics(const char* version = "1.2.3",
                                     const char* correlation_id = kTestCorrelationIdDefault) {
    Status s = diagnostics::init_diagnostics(version, "production", "windows-x86_64", correlation_id);
    return s.ok() ? std::string() : s.error();
}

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

// Initialises diagnostics once per process inside the process's HOME; the error is empty on success.
inline const std::string& process_diagnostics_error(const char* version = "1.2.3",
                                                    const char* correlation_id = kTestCorrelationIdDefault) {
    static const std::string error = [&] {
        process_test_home();
        return start_diagnostics(version, correlation_id);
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

inline std::vector<std::string> read_lines(const std::filesystem::path& p) {
    std::vector<std::string> lines;
    std::ifstream in(p, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Names of the regular files directly in `dir`, sorted.
inline std::vector<std::string> file_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quillmar::testing
