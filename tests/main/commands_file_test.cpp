// is_existing_file_path through the dispatcher, as the page asks it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/dispatch_wait.hpp"
#include "common/prefix_fixture.hpp"
#include "common/temp_dir.hpp"
#include "platform/wine_prefix.hpp"

namespace quillmar::main_app {
namespace {

// Gives each test a fresh folder with a plain file, a folder, a link to each, and a link whose
// target gone.exe is not created.
class ExistingFilePath : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(dir / "game.exe") << "x";
        std::filesystem::create_directory(dir / "folder");
        std::filesystem::create_symlink(dir / "game.exe", dir / "link.exe");
        std::filesystem::create_symlink(dir / "gone.exe", dir / "dangling.exe");
        std::filesystem::create_symlink(dir / "folder", dir / "folderlink");
    }
    // `respond` stays empty, as dispatch_and_wait hands the reply back itself.
    std::optional<CommandResult> ask(const Json& body) {
        CommandCall call{.command = "is_existing_file_path", .body = body, .context = {}, .respond = {}};
        return testing::dispatch_and_wait(call);
    }
    testing::TempDir dir;
};

TEST_F(ExistingFilePath, AnswersForFilesOnly) {
    const std::string d = dir.path().string();
    // Links are followed, so the answer is that of their target. Whitespace around the path is
    // dropped, including the no-break space and the ideographic space. The row with a zero byte
    // gives the length 5 explicitly: without it the literal would end at its first byte, leaving
    // the path of game.exe, and the answer would be true.
    struct Case {
        std::string path;
        bool expected;
    } cases[] = {
        {d + "/game.exe", true},
        {"  \t" + d + "/game.exe \u00a0\u3000\n", true},
        {d + "/link.exe", true},
        {d + "/folder", false},
        {d + "/folderlink", false},
        {d + "/dangling.exe", false},
        {d + "/missing.exe", false},
        {d + "/game.exe/inner", false},  // ENOTDIR
        {d + "/game.exe" + std::string("\0tail", 5), false},
        {"", false},
        {"   \u2003 ", false},
    };
    for (const auto& c : cases) {
        auto r = ask(Json{{"path", c.path}});
        // A path that leads nowhere is answered with false; it is not an error of the call.
        ASSERT_TRUE(r && r->ok()) << c.path;
        EXPECT_EQ(r->value(), OrderedJson(c.expected)) << c.path;
    }
}

TEST_F(ExistingFilePath, RelativePathsUseTheCurrentFolder) {
    auto cwd = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back right after the call,
    // before the temporary folder is removed.
    std::filesystem::current_path(dir.path());
    auto r = ask(Json{{"path", "game.exe"}});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(r->value(), OrderedJson(true));
}

// Windows paths are answered through the drives of the active Wine prefix, as the store lookups
// and the process table name files; host paths as they are.
TEST_F(ExistingFilePath, WindowsPathsAreLookedUpOnThePrefixDrives) {
    store_testing::PrefixFixture prefix;
    prefix.write("C:\\Games\\Pines\\Pines.exe", "x");
    prefix.mkdir("C:\\Games\\Folder.exe");
    // With Z: on the root of the host, a host file has a Windows name too: /tmp/t/game.exe becomes
    // Z:\tmp\t\game.exe once the slashes are turned below.
    prefix.map_drive('z', "/");
    platform::ScopedWinePrefix active(prefix.root());
    const std::string host_file = (dir.path() / "game.exe").string();
    std::string on_z = "Z:" + host_file;
    for (char& c : on_z) {
        if (c == '/') c = '\\';
    }
    const struct {
        std::string path;
        bool expected;
    } cases[] = {
        {"C:\\Games\\Pines\\Pines.exe", true},
        {"  c:/games/PINES/pines.EXE ", true},  // names differ in case as on Windows
        {"\\\\?\\C:\\Games\\Pines\\Pines.exe", true},
        {"C:\\Games\\Folder.exe", false},
        {"C:\\Games\\Pines\\Missing.exe", false},
        {"D:\\Games\\Pines\\Pines.exe", false},  // no such drive
        {on_z, true},
        {host_file, true},
    };
    for (const auto& c : cases) {
        auto r = ask(Json{{"path", c.path}});
        ASSERT_TRUE(r && r->ok()) << c.path;
        EXPECT_EQ(r->value(), OrderedJson(c.expected)) << c.path;
    }
}

// A missing, null or numeric path must fail the call, which the page can tell from the answer
// false.
TEST_F(ExistingFilePath, PathArgumentIsRequiredText) {
    for (const Json& body : {Json::object(), Json{{"path", nullptr}}, Json{{"path", 3}}}) {
        auto r = ask(body);
        ASSERT_TRUE(r && !r->ok()) << body.dump();
        EXPECT_TRUE(r->error().starts_with("invalid args `path` for command `is_existing_file_path`: ")) << r->error();
    }
}

}  // namespace
}  // namespace quillmar::main_app
