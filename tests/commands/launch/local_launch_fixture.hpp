#pragma once
// The fixture of the tests that start local programs through launch_game.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/launch/launch_game.hpp"
#include "common/temp_dir.hpp"

namespace quillmar::commands::launch {

// Local launches start a tiny script that reports its arguments and folder, then waits to be
// ended by the test (by its pid). The user confirms every command line asked about, unless a test
// says otherwise; the confirmations are kept in memory.
class LaunchLocal : public ::testing::Test {
protected:
    testing::TempDir tmp_;
    std::vector<std::uint32_t> started_;
    std::optional<std::string> confirmations_;
    bool user_confirms_ = true;
    std::vector<std::string> asked_;  // the details of each question

    LocalLaunchConsent consent() {
        return {
            .confirmations = {[this]() -> Result<std::optional<std::string>> { return confirmations_; },
                              [this](const std::string& p) -> Status {
                                  confirmations_ = p;
                                  return ok_status();
                              }},
            .ask = [this](const webview::ConfirmDialog& d) -> Result<bool> {
                asked_.push_back(d.details);
                return user_confirms_;
            },
        };
    }

    ~LaunchLocal() override {
        for (std::uint32_t pid : started_) ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    std::filesystem::path write_file(const std::filesystem::path& rel, const std::string& text,
                                     bool executable = true) {
        std::filesystem::path p = tmp_.path() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        ::chmod(p.c_str(), executable ? 0755 : 0644);
        return p;
    }

    // The script writes its arguments (NUL-separated) and folder into `report`, then sleeps.
    std::filesystem::path write_script(const std::filesystem::path& rel) {
        std::filesystem::path report = tmp_.path() / "report";
        std::string r = report.string();
        return write_file(rel, "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + r + ".args'\n"
                               "pwd > '" + r + ".cwd'\n"
                               "if [ -e /proc/$$/fd/200 ]; then echo open; else echo closed; fi > '" + r + ".fd'\n"
                               "touch '" + r + ".ready'\n"
                               "exec sleep 60\n");
    }

    Result<std::uint32_t> start(LocalLaunch l) {
        auto r = launch_game(std::move(l), consent());
        if (!r) return std::move(r).take_error();
        EXPECT_TRUE(r->pid.has_value());
        started_.push_back(*r->pid);
        return *r->pid;
    }

    bool wait_for(const std::function<bool()>& done) {
        for (int i = 0; i < 1000; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    struct Report {
        std::vector<std::string> args;
        std::string cwd;
        std::string fd200;  // "open" or "closed" in the game
    };
    Report read_report() {
        std::filesystem::path report = tmp_.path() / "report";
        EXPECT_TRUE(wait_for([&] { return std::filesystem::exists(report.string() + ".ready"); }))
            << "the script never ran";
        Report out;
        std::ifstream a(report.string() + ".args", std::ios::binary);
        for (std::string arg; std::getline(a, arg, '\0');) out.args.push_back(arg);
        std::ifstream c(report.string() + ".cwd");
        std::getline(c, out.cwd);
        std::ifstream f(report.string() + ".fd");
        std::getline(f, out.fd200);
        return out;
    }
};

}  // namespace quillmar::commands::launch
