#pragma once
// A throw-away HOME, XDG_DATA_HOME and XDG_CONFIG_HOME for one test, restored afterwards, so no
// test ever touches the real user's folders or master key.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillmar::testing {

class TempHome {
public:
    TempHome() {
        std::string templ = (std::filesystem::temp_directory_path() / "qm-secrets-XXXXXX").string();
        root_ = ::mkdtemp(templ.data());
        set("HOME", root_ / "home");
        set("XDG_DATA_HOME", root_ / "data");
        set("XDG_CONFIG_HOME", root_ / "config");
        std::filesystem::create_directories(root_ / "home");
        std::filesystem::create_directories(root_ / "data");
    }
    ~TempHome() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path data() const { return root_ / "data"; }
    std::filesystem::path config() const { return root_ / "config"; }
    std::filesystem::path secrets() const { return data() / "Quillmar" / "secrets"; }

    // Points the variable elsewhere for the rest of the test (restored with the others).
    void set(const std::string& name, const std::filesystem::path& value) {
        const char* old = ::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace quillmar::testing
