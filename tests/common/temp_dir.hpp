#pragma once
// A fresh folder under the system temp folder, removed with everything in it at scope end.
//
//   testing::TempDir dir;              // /tmp/qm-test-XXXXXX
//   auto p = dir.write("a/b.txt", "x");
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/files.hpp"

namespace quillmar::testing {

class TempDir {
public:
    explicit TempDir(const char* tag = "qm-test") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        path_ = tmpl;
    }
    ~TempDir() {
        // A forked child that ends through exit() leaves the folder to the process that made it.
        if (::getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes `bytes` to path()/relative, creating its folders.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const {
        auto p = path_ / relative;
        write_file(p, bytes);
        return p;
    }

private:
    std::filesystem::path path_;
    pid_t owner_ = ::getpid();
};

}  // namespace quillmar::testing
