#pragma once
// The names of this process's threads, as the system's tools show them.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quillmar::testing {

inline std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) names.push_back(name);
    }
    return names;
}

inline bool has_thread_named(const std::string& name) {
    for (const std::string& n : thread_names()) {
        if (n == name) return true;
    }
    return false;
}

}  // namespace quillmar::testing
