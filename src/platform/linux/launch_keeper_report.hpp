#pragma once
// What a launch's keeper and the shell say to each other. The shell starts the keeper as
//
//   quillmar-launch-keeper <working folder, or "" for none> <program> [arguments...]
//
// with the write end of a pipe as descriptor kPassedOnFd, and reads one KeeperReport from it.
// Header-only and free of the library: the keeper program includes it.
#include <cstdint>

namespace quillmar::platform {

struct KeeperReport {
    enum Kind : std::int32_t {
        started = 0,      // value: the program's pid; the keeper now stays until the group ends
        not_started = 1,  // value: the error number of the program's start; the keeper ends
        no_group = 2,     // value: the error number of making the group; nothing was started
    };
    std::int32_t kind = not_started;
    std::int32_t value = 0;
};

}  // namespace quillmar::platform
