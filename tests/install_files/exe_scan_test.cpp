#include "install_files/exe_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/prefix_fixture.hpp"

namespace quillmar::install_files {
namespace {

namespace fs = std::filesystem;
using store_testing::PrefixFixture;

constexpr const char* kInstall = "C:\\Games\\Foo";

struct File {
    const char* rel;  // below the install folder
    std::size_t size;
};

struct ScanCase {
    const char* name;
    std::vector<File> files;
    std::optional<std::string> picked;  // relative to the install folder
};

TEST(ExeScan, PicksShallowestThenLargest) {
    const std::vector<ScanCase> cases = {
        {"launcher at the top beats a larger game deeper down",
         {{"Launcher.exe", 10}, {"Binaries\\Win64\\Game-Win64-Shipping.exe", 5000}},
         "Launcher.exe"},
        {"larger of two at the same depth", {{"Small.exe", 30}, {"Big.exe", 80}}, "Big.exe"},
        {"skipped names are never candidates",
         {{"Setup.exe", 900}, {"UnityCrashHandler64.exe", 900}, {"vc_redist.x64.exe", 900}, {"DXSETUP.exe", 900},
          {"Uninstall.exe", 900}, {"GameSetupTool.exe", 900}, {"DotNetRuntime.exe", 900}, {"GAME.EXE", 1}},
         "GAME.EXE"},
        {"only skipped names", {{"ffmpeg-game.exe", 10}, {"sub\\CrashReporter.exe", 10}}, std::nullopt},
        {"skipped folders are not entered",
         {{"_CommonRedist\\a.exe", 1}, {"Redist\\b.exe", 1}, {"DirectX\\c.exe", 1}, {"__MACOSX\\d.exe", 1},
          {"._Game\\e.exe", 1}, {"Installers\\f.exe", 1}, {"steamworks\\g.exe", 1}, {"dotnetfx\\h.exe", 1}},
         std::nullopt},
        {"whole-name folder test: Redistributables is entered", {{"Redistributables\\tool.exe", 1}},
         "Redistributables\\tool.exe"},
        {"Steamworks Shared is entered", {{"Steamworks Shared\\tool.exe", 1}}, "Steamworks Shared\\tool.exe"},
        {"five levels down is found", {{"a\\b\\c\\d\\game.exe", 1}}, "a\\b\\c\\d\\game.exe"},
        {"six levels down is not", {{"a\\b\\c\\d\\e\\game.exe", 1}}, std::nullopt},
        {"names that are not executables",
         {{".exe", 50}, {"game.exe.bak", 50}, {"game.lnk", 50}, {"game.exe.", 50}, {"gameexe", 50}},
         std::nullopt},
        {"..exe has the extension exe", {{"..exe", 5}}, "..exe"},
        {"an AppleDouble file is a file like any other", {{"._Game.exe", 4}, {"Game.exe", 9000}}, "Game.exe"},
        {"extension case is ignored", {{"game.Exe", 1}}, "game.Exe"},
        {"empty folder", {}, std::nullopt},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrefixFixture p;
        p.mkdir(kInstall);
        for (const File& f : c.files) p.write(std::string(kInstall) + "\\" + f.rel, f.size);
        platform::WindowsHost host = p.host();
        std::optional<std::string> want;
        if (c.picked) want = std::string(kInstall) + "\\" + *c.picked;
        EXPECT_EQ(pick_game_executable(host.drives, kInstall), want);
    }
}

TEST(ExeScan, CandidatesCarryDepthSizeAndThePathAsListed) {
    PrefixFixture p;
    p.write("C:\\Games\\Foo\\bin\\x64\\Game.exe", 1234);
    std::vector<ExeCandidate> found;
    // The folder as the caller wrote it, in other case and with "/", is kept in the path.
    collect_exe_candidates(p.host().drives, "c:/games/foo", 0, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].exe_path, "c:/games/foo\\bin\\x64\\Game.exe");
    EXPECT_EQ(found[0].depth, 3u);
    EXPECT_EQ(found[0].size_bytes, 1234u);
}

TEST(ExeScan, EqualCandidatesKeepListingOrder) {
    PrefixFixture p;
    for (const char* n : {"a.exe", "b.exe", "c.exe", "d.exe"}) p.write(std::string(kInstall) + "\\" + n, 7);
    std::string first_listed;
    for (const auto& e : fs::directory_iterator(p.host(kInstall))) {
        first_listed = e.path().filename().string();
        break;
    }
    EXPECT_EQ(pick_game_executable(p.host().drives, kInstall), std::string(kInstall) + "\\" + first_listed);
}

TEST(ExeScan, LinksAreFollowedInsideTheFolderOnly) {
    PrefixFixture p;
    p.write("C:\\Elsewhere\\Real.exe", 1000);
    p.mkdir(kInstall);
    const fs::path dir = p.host(kInstall);
    p.write(std::string(kInstall) + "\\bin\\Real.exe", 100);
    fs::create_symlink(dir / "bin" / "Real.exe", dir / "Linked.exe");  // size of the target
    fs::create_symlink(dir / "gone.exe", dir / "Dangling.exe");
    fs::create_symlink(dir / "Loop.exe", dir / "Loop.exe");  // resolves to itself
    fs::create_directory_symlink(dir, dir / "up");           // points back up the tree
    // Links out of the install folder: to another folder's file, to the host's root.
    fs::create_symlink(p.host("C:\\Elsewhere\\Real.exe"), dir / "Outside.exe");
    fs::create_symlink("../../Elsewhere/Real.exe", dir / "Relative.exe");
    fs::create_directory_symlink("/", dir / "host");
    fs::create_directory_symlink(p.host("C:\\Elsewhere"), dir / "elsewhere");
    p.write(std::string(kInstall) + "\\sub\\Small.exe", 1);
    std::vector<ExeCandidate> found;
    collect_exe_candidates(p.host().drives, kInstall, 0, found);
    std::size_t linked = 0;
    for (const ExeCandidate& c : found) {
        for (const char* skipped : {"Dangling", "Loop", "Outside", "Relative", "\\host\\", "\\elsewhere\\"}) {
            EXPECT_EQ(c.exe_path.find(skipped), std::string::npos) << c.exe_path;
        }
        if (c.exe_path.find("Linked.exe") != std::string::npos) {
            ++linked;
            EXPECT_EQ(c.size_bytes, 100u);
        }
        EXPECT_LE(c.depth, 5u);
    }
    // The link back up reaches a folder already listed: it is not listed again.
    EXPECT_EQ(linked, 1u);
    EXPECT_EQ(pick_game_executable(p.host().drives, kInstall), std::string(kInstall) + "\\Linked.exe");
}

// Links to folders of the tree: each folder is listed once, however many ways lead to it, and
// the pick is the one a walk of every way down to the depth limit would make.
TEST(ExeScan, AFolderReachedSeveralWaysIsListedOnce) {
    PrefixFixture p;
    p.write(std::string(kInstall) + "\\Game.exe", 50);
    p.write(std::string(kInstall) + "\\sub\\Tool.exe", 5);
    const fs::path dir = p.host(kInstall);
    for (const char* name : {"self1", "self2", "self3"}) fs::create_directory_symlink(".", dir / name);
    fs::create_directory_symlink("..", dir / "sub" / "parent");
    fs::create_directory_symlink(dir / "sub", dir / "sub2");
    std::vector<ExeCandidate> found;
    collect_exe_candidates(p.host().drives, kInstall, 0, found);
    std::vector<std::string> files;
    for (const ExeCandidate& c : found) files.push_back(c.exe_path.substr(c.exe_path.rfind('\\') + 1));
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Game.exe", "Tool.exe"}));
    EXPECT_EQ(pick_game_executable(p.host().drives, kInstall), std::string(kInstall) + "\\Game.exe");
}

TEST(ExeScan, AFolderIsSearchedAtTheShallowestLevelALinkReachesIt) {
    // The game is three folders down, and a link beside that path reaches its folder at level 1;
    // another executable sits at depth 3. The link's way is the shallowest (depth 2), whichever of
    // the two ways the listing yields first: both orders are built, by name and by creation.
    struct Case {
        const char* real;  // the folder holding the real path, made first
        const char* link;
    } cases[] = {{"a", "l"}, {"l", "a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.real);
        PrefixFixture p;
        const std::string install(kInstall);
        p.write(install + "\\" + c.real + "\\b\\deep\\Game.exe", 10);
        p.link_folder(install + "\\" + c.real + "\\b\\deep", install + "\\" + c.link);
        p.write(install + "\\y\\z\\Other.exe", 9000);
        EXPECT_EQ(pick_game_executable(p.host().drives, kInstall), install + "\\" + c.link + "\\Game.exe");
        std::vector<ExeCandidate> found;
        collect_exe_candidates(p.host().drives, kInstall, 0, found);
        EXPECT_EQ(found.size(), 2u);  // the game's folder is listed once, at level 1
    }
}

TEST(ExeScan, MissingOrUnlistableFoldersGiveNothing) {
    PrefixFixture p;
    p.write("C:\\Games\\Foo\\Game.exe", 1);
    p.write("C:\\Games\\File.txt", 1);
    platform::WindowsHost host = p.host();
    EXPECT_EQ(pick_game_executable(host.drives, "C:\\Games\\Missing"), std::nullopt);
    EXPECT_EQ(pick_game_executable(host.drives, "C:\\Games\\File.txt"), std::nullopt);          // not a folder
    EXPECT_EQ(pick_game_executable(host.drives, "C:\\Games\\File.txt\\Foo"), std::nullopt);     // ENOTDIR
    EXPECT_EQ(pick_game_executable(host.drives, "Q:\\Games\\Foo"), std::nullopt);              // no such drive
}

TEST(ExeScan, FinalizeReportsExistingFilesCanonically) {
    PrefixFixture p;
    p.add_drive('e');
    p.write("E:\\Games\\Foo\\Foo.exe", 1);
    p.link_folder("E:\\Games\\Foo", "C:\\Steam\\common\\Foo");
    // A link to a file outside every drive: no Windows form, so the path is kept as given.
    std::ofstream(p.root() / "outside.exe") << "x";
    fs::create_symlink(p.root() / "outside.exe", p.host("C:\\Steam\\common\\Out.exe"));
    platform::WindowsHost host = p.host();

    struct Case {
        const char* path;
        std::optional<std::string> shown;
    } cases[] = {
        {"C:\\Steam\\common\\Foo\\Foo.exe", "E:\\Games\\Foo\\Foo.exe"},
        {"\\\\?\\c:\\steam\\common\\foo\\FOO.EXE", "E:\\Games\\Foo\\Foo.exe"},
        {"C:\\Steam\\common\\Out.exe", "C:\\Steam\\common\\Out.exe"},
        {"C:\\Steam\\common\\Foo", std::nullopt},
        {"C:\\Steam\\common\\Missing.exe", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(finalize_exe_candidate(host.drives, c.path), c.shown);
    }
}

}  // namespace
}  // namespace quillmar::install_files
