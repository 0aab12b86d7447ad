#pragma once
// A folder of the running test's own below a throw-away root, named after the test: made empty at
// construction and by clear(), removed with everything in it at scope end (the root stays).
//
//   testing::TestHome home;
//   testing::TestFolder folder{home.root()};  // <home>/<test name>
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace quillmar::testing {

class TestFolder {
public:
    explicit TestFolder(const std::filesystem::path& root)
        : path_(root / ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        clear();
    }
    ~TestFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    void clear() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directories(path_);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace quillmar::testing
