#include "steam_install/find_steam_app_executable.hpp"

#include <gtest/gtest.h>

#include "common/prefix_fixture.hpp"

namespace quillmar::steam_install {
namespace {

namespace fs = std::filesystem;
using store_testing::PrefixFixture;

constexpr const char* kSteam = "C:\\Program Files (x86)\\Steam";
constexpr const char* kLibD = "D:\\SteamLibrary";

std::string manifest(std::string_view installdir) {
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"570\"\n\t\"installdir\"\t\t\"" + std::string(installdir) + "\"\n}\n";
}

// Steam in C:\Program Files (x86)\Steam (named by SteamPath the way Steam writes it) with a
// second library on D:.
class SteamInstall : public ::testing::Test {
protected:
    void SetUp() override {
        p_.add_drive('d');
        p_.user_hive("[Software\\\\Valve\\\\Steam] 1\n\"SteamPath\"=\"c:/program files (x86)/steam/\"\n");
        p_.machine_hive("[Software\\\\Wow6432Node\\\\Valve\\\\Steam] 1\n\"InstallPath\"=\"C:\\\\Program Files (x86)\\\\Steam\"\n");
        write_library_file(
            "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n\t}\n"
            "\t\"1\"\n\t{\n\t\t\"PATH\"\t\t\"D:\\\\SteamLibrary\"\n\t\t\"apps\"\t{ \"570\" \"1\" }\n\t}\n}\n");
    }

    void write_library_file(std::string_view text) {
        p_.write(std::string(kSteam) + "\\steamapps\\libraryfolders.vdf", text);
    }
    // An app manifest and, when `exe` is given, the install folder with that file.
    void install(const char* lib, std::uint32_t id, std::string_view installdir, const char* exe) {
        const std::string apps = std::string(lib) + "\\steamapps\\";
        p_.write(apps + "appmanifest_" + std::to_string(id) + ".acf", manifest(installdir));
        if (exe) p_.write(apps + "common\\" + std::string(installdir) + "\\" + exe, 100);
    }
    std::optional<std::string> find(std::uint32_t id) { return find_steam_app_executable(id, p_.host()); }

    PrefixFixture p_;
};

TEST_F(SteamInstall, FindsTheGameInEitherLibrary) {
    install(kSteam, 10, "Counter-Strike", "hl.exe");
    install(kLibD, 570, "dota 2 beta", "game\\bin\\win64\\dota2.exe");
    // Steam's lower-case SteamPath still reaches the folder; the reported path is canonical.
    EXPECT_EQ(find(10), "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Counter-Strike\\hl.exe");
    EXPECT_EQ(find(570), "D:\\SteamLibrary\\steamapps\\common\\dota 2 beta\\game\\bin\\win64\\dota2.exe");
    EXPECT_EQ(find(0), std::nullopt);
    EXPECT_EQ(find(999), std::nullopt);
}

TEST_F(SteamInstall, SteamFolderFromTheFirstUsableRegistryValue) {
    install(kSteam, 10, "Game", "game.exe");
    const std::string found = "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Game\\game.exe";
    struct Case {
        const char* name;
        const char* steam_path_line;  // the SteamPath value as the hive holds it
        std::optional<std::string> want;
    } cases[] = {
        {"REG_SZ", "\"SteamPath\"=\"c:/program files (x86)/steam/\"", found},
        {"REG_MULTI_SZ", "\"SteamPath\"=str(7):\"c:\\\\program files (x86)\\\\steam\\0\"", found},
        {"REG_DWORD falls back to InstallPath", "\"SteamPath\"=dword:00000001", found},
        {"blank falls back", "\"SteamPath\"=\"  //\\\\ \"", found},
        {"empty falls back", "\"SteamPath\"=\"\"", found},
        {"absent falls back", "\"Other\"=\"x\"", found},
        {"REG_EXPAND_SZ is taken literally", "\"SteamPath\"=str(2):\"%ProgramFiles(x86)%\\\\Steam\"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p_.user_hive(std::string("[Software\\\\Valve\\\\Steam] 1\n") + c.steam_path_line + "\n");
        EXPECT_EQ(find(10), c.want);
    }
    // Neither value usable: nothing is looked at.
    p_.user_hive("");
    p_.machine_hive("[Software\\\\Wow6432Node\\\\Valve\\\\Steam] 1\n\"InstallPath\"=dword:00000000\n");
    EXPECT_EQ(find(10), std::nullopt);
}

TEST_F(SteamInstall, LibraryFileProblemsLeaveTheSteamFolderAlone) {
    install(kSteam, 10, "Game", "game.exe");
    install(kLibD, 570, "Dota", "dota2.exe");
    struct Case {
        const char* name;
        std::string file;
        bool d_found;
    } cases[] = {
        {"not UTF-8", "\"path\"\t\"D:\\\\SteamLibrary\"\n\xff\xfe\n", false},
        {"no path keys", "\"libraryfolders\" {}", false},
        {"single backslashes and slashes", "\"path\" \"D:/SteamLibrary/\"", true},
        {"blank path skipped", "\"path\" \"  \"\n\"Path\" \"D:\\\\SteamLibrary\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_library_file(c.file);
        EXPECT_TRUE(find(10).has_value());
        EXPECT_EQ(find(570).has_value(), c.d_found);
    }
    fs::remove(p_.host(std::string(kSteam) + "\\steamapps\\libraryfolders.vdf"));
    EXPECT_TRUE(find(10).has_value());
    p_.mkdir(std::string(kSteam) + "\\steamapps\\libraryfolders.vdf");  // unreadable: a folder
    EXPECT_TRUE(find(10).has_value());
}

TEST_F(SteamInstall, ManifestRules) {
    // A manifest whose install folder is missing sends the lookup on to the next library.
    install(kSteam, 1, "Missing", nullptr);
    install(kLibD, 1, "Present", "present.exe");
    EXPECT_EQ(find(1), "D:\\SteamLibrary\\steamapps\\common\\Present\\present.exe");

    // An install folder without a candidate ends the lookup, though D: has the game.
    install(kSteam, 2, "Empty", "readme.txt");
    install(kLibD, 2, "Full", "full.exe");
    EXPECT_EQ(find(2), std::nullopt);

    // The first "installdir" wins.
    p_.write(std::string(kSteam) + "\\steamapps\\appmanifest_3.acf",
             "\"InstallDir\" \"First\"\n\"installdir\" \"Second\"\n");
    p_.write(std::string(kSteam) + "\\steamapps\\common\\First\\first.exe", 1);
    p_.write(std::string(kSteam) + "\\steamapps\\common\\Second\\second.exe", 1);
    EXPECT_EQ(find(3), "C:\\Program Files (x86)\\Steam\\steamapps\\common\\First\\first.exe");

    // A manifest that is not UTF-8, or has no installdir, is skipped.
    p_.write(std::string(kSteam) + "\\steamapps\\appmanifest_4.acf", "\"installdir\" \"Bad\xff\"");
    p_.write(std::string(kSteam) + "\\steamapps\\common\\Bad\xff\\bad.exe", 1);
    install(kLibD, 4, "Good", "good.exe");
    EXPECT_EQ(find(4), "D:\\SteamLibrary\\steamapps\\common\\Good\\good.exe");
}

TEST_F(SteamInstall, InstallDirThatClimbsOutIsNotFollowed) {
    p_.write("C:\\Windows\\System32\\cmd.exe", 1);
    for (const char* dir : {"..\\..\\..\\..\\Windows\\System32", "C:\\Windows\\System32", "\\Windows\\System32",
                            "../../../../Windows/System32", "x\\..\\..\\..\\..\\..\\Windows\\System32"}) {
        SCOPED_TRACE(dir);
        install(kSteam, 7, dir, nullptr);
        EXPECT_EQ(find(7), std::nullopt);
    }
    // A folder below common with a separator in its name stays allowed.
    install(kSteam, 8, "Pack\\Game", "game.exe");
    EXPECT_EQ(find(8), "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Pack\\Game\\game.exe");
}

TEST_F(SteamInstall, SameLibraryListedTwiceIsVisitedOnceAndLinksAreResolved) {
    p_.add_drive('e');
    p_.write("E:\\Games\\Foo\\Foo.exe", 1);
    p_.mkdir(std::string(kSteam) + "\\steamapps\\common");
    fs::create_directory_symlink(p_.host("E:\\Games\\Foo"), p_.host(std::string(kSteam) + "\\steamapps\\common\\Foo"));
    p_.write(std::string(kSteam) + "\\steamapps\\appmanifest_9.acf", manifest("Foo"));
    write_library_file("\"path\" \"c:/program files (x86)/steam\\\\\"\n\"path\" \"C:\\\\Program Files (x86)\\\\Steam\"");
    EXPECT_EQ(find(9), "E:\\Games\\Foo\\Foo.exe");
}

}  // namespace
}  // namespace quillmar::steam_install
