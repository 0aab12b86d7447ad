#pragma once
// The folders and process-wide state tests start from, so no test reaches the real user's data
// and no test sees what another test of the same program left behind:
//
//   TestHome home;            // one test's own HOME and XDG folders, the old values restored after
//   run_child(program, args, home.child_env(), home.root());  // a child in the same home
//   FreshState fresh;         // no diagnostics state, an untried app-data gate; cleared again after
//   ASSERT_EQ(start_diagnostics(), "");   // the real writer, logging into home.logs()
//   ScopedEnv proxy("http_proxy", "http://127.0.0.1:9");  // one variable, restored at scope end
//
// Every program built from tests/<module>/*_test.cpp runs in a TestHome of its own from before
// main on (process_home.cpp), so a test that makes none still never reaches the real folders; the
// programs with a main of their own make one there.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app_data/app_data_root.hpp"
#include "common/files.hpp"
#include "common/temp_dir.hpp"
#include "diagnostics/log_writer.hpp"

namespace quillmar::testing {

inline constexpr const char* kTestCorrelationIdDefault = "0b4c8f0e-3c1a-4f3e-9d1e-2a7b6c5d4e3f";

// Sets one environment variable (none: unsets it) until scope end, then puts back the old value.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
        if (const char* old = ::getenv(name_.c_str())) old_ = old;
        if (value) ::setenv(name_.c_str(), value, 1);
        else ::unsetenv(name_.c_str());
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A throw-away HOME (root/home) with XDG_DATA_HOME (root/data), XDG_CONFIG_HOME (root/config),
// XDG_CACHE_HOME (root/cache) and XDG_RUNTIME_DIR (root/run, 0700), all made, for one test or
// one test program; every variable it touches gets its old value back at scope end.
class TestHome {
public:
    explicit TestHome(const char* tag = "qm-home") : dir_(tag) {
        set("HOME", home());
        set("XDG_DATA_HOME", data());
        set("XDG_CONFIG_HOME", config());
        set("XDG_CACHE_HOME", cache());
        set("XDG_RUNTIME_DIR", runtime());
        for (const auto& dir : {home(), data(), config(), cache(), runtime()}) std::filesystem::create_directories(dir);
        ::chmod(runtime().c_str(), 0700);
    }
    ~TestHome() {
        while (!vars_.empty()) vars_.pop_back();  // the latest first, so a variable set twice ends as before
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path home() const { return root() / "home"; }
    std::filesystem::path data() const { return root() / "data"; }
    std::filesystem::path config() const { return root() / "config"; }
    std::filesystem::path cache() const { return root() / "cache"; }
    std::filesystem::path runtime() const { return root() / "run"; }
    // The application-data root and the folders the shell keeps in it.
    std::filesystem::path app_data() const { return data() / "Quillmar"; }
    std::filesystem::path logs() const { return app_data() / "logs"; }
    std::filesystem::path secrets() const { return app_data() / "secrets"; }
    std::filesystem::path artwork() const { return app_data() / "library" / "files"; }

    // The five variables as a child process's environment ("NAME=value"), so a child started
    // with an environment of its own (run_child) lives in this home too.
    std::vector<std::string> child_env() const {
        return {"HOME=" + home().string(), "XDG_DATA_HOME=" + data().string(), "XDG_CONFIG_HOME=" + config().string(),
                "XDG_CACHE_HOME=" + cache().string(), "XDG_RUNTIME_DIR=" + runtime().string()};
    }

    // Points the variable elsewhere (none: unsets it) for the rest of the test.
    void set(const std::string& name, const std::optional<std::filesystem::path>& value) {
        vars_.push_back(std::make_unique<ScopedEnv>(name, value ? value->c_str() : nullptr));
    }

private:
    TempDir dir_;
    std::vector<std::unique_ptr<ScopedEnv>> vars_;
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

// Initialises diagnostics in the current HOME; the error, empty on success. Once a state is set,
// later calls keep it (the writer allows one per run) and succeed.
inline std::string start_diagnostics(const char* version = "1.2.3",
                                     const char* correlation_id = kTestCorrelationIdDefault) {
    Status s = diagnostics::init_diagnostics(version, "production", "windows-x86_64", correlation_id);
    return s.ok() ? std::string() : s.error();
}

// The home the whole test program runs in, made on the first call (process_home.cpp calls it
// before main). It is never destroyed, so its variables stay set while the program's last
// threads end; only its folder is removed at exit.
inline const TestHome& process_test_home() {
    static const pid_t owner = ::getpid();
    static const TestHome* home = [] {
        auto* h = new TestHome("qm-test");
        std::atexit([] {
            if (::getpid() != owner) return;
            std::error_code ec;
            std::filesystem::remove_all(process_test_home().root(), ec);
        });
        return h;
    }();
    return *home;
}

}  // namespace quillmar::testing
