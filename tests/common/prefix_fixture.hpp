#pragma once
// A Wine-style prefix made by the test: hive files, drive folders, store files. Removed at
// scope end.
//
//   PrefixFixture p;                                   // drive_c/ and dosdevices/c: -> ../drive_c
//   p.add_drive('d');                                  // drive_d/ and dosdevices/d:
//   p.map_drive('z', "/");                             // dosdevices/z: -> / (a stock prefix)
//   p.write("C:\\Games\\Foo\\Foo.exe", 2048);          // a file of 2048 bytes
//   p.machine_hive("[Software\\\\GOG.com]\n\"x\"=\"y\"\n");
//   platform::WindowsHost host = p.host();
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "common/temp_dir.hpp"
#include "platform/wine_prefix.hpp"

namespace quillmar::store_testing {

namespace fs = std::filesystem;

class PrefixFixture {
public:
    PrefixFixture() {
        fs::create_directories(root_ / "dosdevices");
        add_drive('c');
    }

    const fs::path& root() const { return root_; }

    void add_drive(char letter) {
        const std::string name = std::string("drive_") + letter;
        fs::create_directories(root_ / name);
        fs::create_directory_symlink(fs::path("..") / name, root_ / "dosdevices" / (std::string(1, letter) + ":"));
    }

    // A drive letter onto any host folder, as winecfg maps z: to "/".
    void map_drive(char letter, const fs::path& target) {
        fs::create_directory_symlink(target, root_ / "dosdevices" / (std::string(1, letter) + ":"));
    }

    // The host folder of a Windows path on a fixture drive ("C:\a\b" -> drive_c/a/b), as given.
    fs::path host(std::string_view win) const {
        std::string rel(win.substr(3));
        for (char& c : rel) {
            if (c == '\\') c = '/';
        }
        const char letter = static_cast<char>(win[0] | 0x20);
        return root_ / (std::string("drive_") + letter) / rel;
    }

    void write(std::string_view win, std::string_view content) const {
        const fs::path p = host(win);
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    void write(std::string_view win, std::size_t size) const { write(win, std::string(size, 'x')); }
    void mkdir(std::string_view win) const { fs::create_directories(host(win)); }
    // Makes `link` (and the folders above it) a link to the folder `target`, as given.
    void link_folder(std::string_view target, std::string_view link) const {
        fs::create_directories(host(link).parent_path());
        fs::create_directory_symlink(host(target), host(link));
    }

    void user_hive(std::string_view body) const { hive("user.reg", "\\\\User\\\\S-1-5-21-0-0-0-1000", body); }
    void machine_hive(std::string_view body, std::string_view arch = "win64") const {
        hive("system.reg", "\\\\Machine", body, arch);
    }

    platform::WinePrefix prefix() const { return {root_}; }
    platform::WindowsHost host() const { return platform::open_windows_host(prefix()); }

private:
    void hive(const char* file, std::string_view relative_to, std::string_view body,
              std::string_view arch = "win64") const {
        std::ofstream out(root_ / file, std::ios::binary);
        out << "WINE REGISTRY Version 2\n;; All keys relative to " << relative_to << "\n\n#arch=" << arch << "\n\n"
            << body;
    }

    quillmar::testing::TempDir dir_{"qm-store"};
    fs::path root_ = dir_.path();
};

}  // namespace quillmar::store_testing
