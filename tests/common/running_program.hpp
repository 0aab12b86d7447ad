#pragma once
// A program started for a test, waited for until its process shows `exe` (the exec happens after
// the spawn returns), and ended by its pid at scope end.
//
//   RunningProgram game({"/tmp/x/game", {"60"}, std::nullopt}, "/tmp/x/game");
//   check(game.pid());
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/spawn.hpp"

namespace quillmar::testing {

class RunningProgram {
public:
    RunningProgram(const platform::SpawnRequest& request, const std::filesystem::path& exe) {
        Result<platform::ChildProcess> child = platform::spawn_process(request);
        if (!child.ok()) {
            ADD_FAILURE() << child.error();
            return;
        }
        child_ = *child;
        const std::string dir = "/proc/" + std::to_string(child_->pid);
        for (int i = 0; i < 500; ++i) {
            std::error_code ec;
            // The kernel names the new program a moment before its command line is in place.
            if (std::filesystem::read_symlink(dir + "/exe", ec) == exe && has_command_line(dir)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the program did not start: " << exe;
    }
    ~RunningProgram() {
        if (!child_) return;
        ::kill(static_cast<pid_t>(child_->pid), SIGKILL);
        platform::wait_for_process_exit(*child_);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    platform::Pid pid() const { return child_ ? child_->pid : 0; }

private:
    static bool has_command_line(const std::string& dir) {
        std::ifstream in(dir + "/cmdline");
        return in.get() != std::ifstream::traits_type::eof();
    }

    std::optional<platform::ChildProcess> child_;
};

}  // namespace quillmar::testing
