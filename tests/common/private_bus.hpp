#pragma once
// A D-Bus daemon of the test program's own, set as its session bus:
//
//   PrivateSessionBus bus(home.root() / "bus");   // in main(), before any thread or bus use
//   if (!bus.ok()) ... bus.error()
//   ::testing::InitGoogleTest(...); RUN_ALL_TESTS();   // DBUS_SESSION_BUS_ADDRESS names it
//
// Its only service folder is an empty one of its own, so nothing installed on the machine is
// activated on it (dbus-run-session's standard configuration would start, for example, dunst for
// org.freedesktop.Notifications). The daemon is ended by its pid when the object goes, and by the
// kernel if the test program dies first.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/child_process.hpp"

namespace quillmar::testing {

class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const std::filesystem::path& dir) {
        std::error_code ec;
        std::filesystem::create_directories(dir / "services", ec);
        const std::filesystem::path config = dir / "session.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig>\n"
                                 "  <type>session</type>\n"
                                 "  <listen>unix:path=" << (dir / "socket").string() << "</listen>\n"
                              << "  <auth>EXTERNAL</auth>\n"
                                 "  <servicedir>" << (dir / "services").string() << "</servicedir>\n"
                              << "  <policy context=\"default\">\n"
                                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                 "    <allow eavesdrop=\"true\"/>\n"
                                 "    <allow own=\"*\"/>\n"
                                 "  </policy>\n"
                                 "</busconfig>\n";
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            error_ = "no pipe for the bus daemon";
            return;
        }
        const pid_t parent = ::getpid();
        const std::string config_arg = "--config-file=" + config.string();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Ends with the test program, whatever way that goes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(1);
            ::dup2(fds[1], 1);
            // Its notes (it may not raise its file limit) are no test's output.
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 2);
            }
            ::execlp("dbus-daemon", "dbus-daemon", "--nofork", "--print-address=1", config_arg.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid_ < 0) {
            ::close(fds[0]);
            error_ = "cannot start dbus-daemon";
            return;
        }
        // The daemon prints its address once it listens.
        std::string line;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(fds[0]);
        if (line.empty()) {
            error_ = "dbus-daemon printed no address (is the package dbus-daemon installed?)";
            return;
        }
        address_ = line;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateSessionBus() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (!wait_for_child(pid_, std::chrono::seconds(5))) {
            ::kill(pid_, SIGKILL);
            int st = 0;
            ::waitpid(pid_, &st, 0);
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool ok() const { return !address_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
    std::string error_;
};

}  // namespace quillmar::testing
