#include "store_install_resolve/store_resolvers.hpp"

#include <gtest/gtest.h>

#include "common/prefix_fixture.hpp"
#include "support/json.hpp"

namespace quillmar::store_install_resolve {
namespace {

using namespace std::string_literals;

namespace fs = std::filesystem;
using store_testing::PrefixFixture;

constexpr const char* kManifests = "C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests\\";

// A store's id and the executable it resolves to (none: nothing).
template <class Id>
struct IdCase {
    Id id;
    std::optional<std::string> want;
};

// Resolves each case's id on `host` and compares with what the case wants.
template <class Id, class Resolve>
void expect_resolved(Resolve resolve, const platform::WindowsHost& host, const std::vector<IdCase<Id>>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(resolve(c.id, host), c.want);
    }
}

TEST(GogResolver, ThreeRegistryLocationsInOrder) {
    PrefixFixture p;
    p.write("C:\\GOG Games\\Witcher\\witcher.exe", 1);
    p.write("C:\\GOG Games\\Other\\other.exe", 1);
    p.machine_hive(
        "[Software\\\\Wow6432Node\\\\GOG.com\\\\Games\\\\1207658924] 1\n"
        "\"exe\"=\"  C:\\\\GOG Games\\\\Witcher\\\\witcher.exe \"\n"
        "[Software\\\\GOG.com\\\\Games\\\\2] 1\n\"EXE\"=str(2):\"c:/gog games/other/OTHER.EXE\"\n"
        "[Software\\\\GOG.com\\\\Games\\\\3] 1\n\"exe\"=\"C:\\\\GOG Games\\\\Missing\\\\missing.exe\"\n"
        "[Software\\\\GOG.com\\\\Games\\\\4] 1\n\"exe\"=\"C:\\\\GOG Games\\\\Other\"\n"
        "[Software\\\\GOG.com\\\\Games\\\\5] 1\n\"exe\"=dword:00000001\n");
    platform::WindowsHost host = p.host();
    expect_resolved<std::uint32_t>(resolve_gog_executable, host, {
        {1207658924, "C:\\GOG Games\\Witcher\\witcher.exe"},
        {2, "C:\\GOG Games\\Other\\other.exe"},
        {3, std::nullopt},  // the file named does not exist, though its folder does
        {4, std::nullopt},  // a folder is not an executable
        {5, std::nullopt},  // not a string value
        {6, std::nullopt},
        {0, std::nullopt},
    });
}

TEST(EaResolver, ScansTheProductFolderAndRefusesPathsInTheId) {
    PrefixFixture p;
    p.write("C:\\ProgramData\\Origin\\LocalContent\\Origin.OFR.50.0001\\Game.exe", 10);
    p.write("C:\\ProgramData\\Origin\\LocalContent\\Origin.OFR.50.0001\\Cleanup.exe", 5);
    p.write("C:\\ProgramData\\Origin\\LocalContent\\Empty\\readme.txt", 5);
    p.write("C:\\Windows\\notepad.exe", 10);
    platform::WindowsHost host = p.host();
    expect_resolved<std::string>(resolve_ea_executable, host, {
        {" Origin.OFR.50.0001 ", "C:\\ProgramData\\Origin\\LocalContent\\Origin.OFR.50.0001\\Game.exe"},
        {"origin.ofr.50.0001", "C:\\ProgramData\\Origin\\LocalContent\\Origin.OFR.50.0001\\Game.exe"},
        {"Empty", std::nullopt},
        {"Unknown", std::nullopt},
        {"   ", std::nullopt},
        {"..\\..\\Windows", std::nullopt},
        {"../../Windows", std::nullopt},
        {"C:\\Windows", std::nullopt},
        {"..", std::nullopt},
        {".", std::nullopt},
        {"Origin.OFR.50.0001\0x"s, std::nullopt},
    });
    // No ProgramData (no C: drive): nothing.
    EXPECT_EQ(resolve_ea_executable("Origin.OFR.50.0001", platform::WindowsHost{}), std::nullopt);
}

// Epic manifests: one per file, members as the launcher writes them.
std::string epic_item(std::string_view ns, std::string_view item, std::string_view location,
                      std::string_view launch = "", std::string_view extra = "") {
    Json j = {{"CatalogNamespace", ns}, {"CatalogItemId", item}, {"InstallLocation", location}};
    if (!launch.empty()) j["LaunchExecutable"] = launch;
    std::string text = j.dump();
    if (!extra.empty()) text.insert(1, std::string(extra) + ",");
    return text;
}

TEST(EpicResolver, KeyForms) {
    PrefixFixture p;
    p.write("C:\\Epic\\Fortnite\\Fortnite.exe", 1);
    p.write("C:\\Epic\\Ns\\ns.exe", 1);
    p.write("C:\\Epic\\Colon\\colon.exe", 1);
    p.write(std::string(kManifests) + "A.item", epic_item("other", "fortnite ", "C:\\Epic\\Fortnite"));
    p.write(std::string(kManifests) + "B.item", epic_item(" FN ", "4FE75BBC", "C:\\Epic\\Ns"));
    p.write(std::string(kManifests) + "C.item", epic_item("", "fn:", "C:\\Epic\\Colon"));
    platform::WindowsHost host = p.host();
    expect_resolved<std::string>(resolve_epic_executable, host, {
        {"Fortnite", "C:\\Epic\\Fortnite\\Fortnite.exe"},  // case and white space ignored
        {"other:fortnite", "C:\\Epic\\Fortnite\\Fortnite.exe"},
        {"fn:4fe75bbc", "C:\\Epic\\Ns\\ns.exe"},
        {" fn : 4fe75bbc ", "C:\\Epic\\Ns\\ns.exe"},
        {"4fe75bbc", "C:\\Epic\\Ns\\ns.exe"},               // the item alone
        {"xx:4fe75bbc", std::nullopt},                       // wrong namespace
        {"fn:", "C:\\Epic\\Colon\\colon.exe"},               // namespace only: the whole key as an item
        {":abc", std::nullopt},                              // item only: likewise
        {"", std::nullopt},
        {"fortnite\0"s, std::nullopt},
    });
}

TEST(EpicResolver, ManifestRules) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // name, content
        std::optional<std::string> want;
    };
    const std::string good = epic_item("ns", "game", "C:\\Epic\\Game");
    const std::vector<Case> cases = {
        {"incomplete install is skipped",
         {{"a.item", epic_item("ns", "game", "C:\\Epic\\Game", "", "\"bIsIncompleteInstall\":true")}},
         std::nullopt},
        {"incomplete as a string is not",
         {{"a.item", epic_item("ns", "game", "C:\\Epic\\Game", "", "\"bIsIncompleteInstall\":\"true\"")}},
         "C:\\Epic\\Game\\Game.exe"},
        {"damaged manifests beside the match are skipped",
         {{"bad.item", "{not json"}, {"bin.item", "\xff\xfe{}"}, {"arr.item", "[1]"}, {"deep.item", std::string(5000, '[')},
          {"good.item", good}},
         "C:\\Epic\\Game\\Game.exe"},
        {"a matching manifest without a string location is skipped",
         {{"a.item", R"({"CatalogNamespace":"ns","CatalogItemId":"game","InstallLocation":5})"}, {"b.item", good}},
         "C:\\Epic\\Game\\Game.exe"},
        {"a blank location is skipped", {{"a.item", epic_item("ns", "game", "   ")}}, std::nullopt},
        {"a missing location folder is skipped", {{"a.item", epic_item("ns", "game", "C:\\Epic\\Gone")}}, std::nullopt},
        {"other extensions are ignored", {{"a.json", good}, {"a.item.bak", good}}, std::nullopt},
        {"extension case is ignored", {{"A.ITEM", good}}, "C:\\Epic\\Game\\Game.exe"},
        {"launch executable with slashes",
         {{"a.item", epic_item("ns", "game", "C:\\Epic\\Game", " Binaries/Win64/Real.exe ")}},
         "C:\\Epic\\Game\\Binaries\\Win64\\Real.exe"},
        {"missing launch executable falls back to the scan",
         {{"a.item", epic_item("ns", "game", "C:\\Epic\\Game", "Binaries/Win64/Gone.exe")}},
         "C:\\Epic\\Game\\Game.exe"},
        {"launch executable climbing out is not followed",
         {{"a.item", epic_item("ns", "game", "C:\\Epic\\Game", "..\\..\\Windows\\notepad.exe")}},
         "C:\\Epic\\Game\\Game.exe"},
        {"absolute launch executable is not followed",
         {{"a.item", epic_item("ns", "game", "C:\\Epic\\Game", "C:\\Windows\\notepad.exe")}},
         "C:\\Epic\\Game\\Game.exe"},
        {"a manifest folder entry that is a folder is skipped", {{"dir.item\\x", "{}"}, {"b.item", good}},
         "C:\\Epic\\Game\\Game.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrefixFixture p;
        p.write("C:\\Epic\\Game\\Game.exe", 50);
        p.write("C:\\Epic\\Game\\Binaries\\Win64\\Real.exe", 10);
        p.write("C:\\Windows\\notepad.exe", 10);
        p.mkdir(kManifests);
        for (const auto& [name, content] : c.files) p.write(std::string(kManifests) + name, content);
        EXPECT_EQ(resolve_epic_executable("ns:game", p.host()), c.want);
    }
}

TEST(EpicResolver, NoManifestFolderGivesNothing) {
    PrefixFixture p;
    EXPECT_EQ(resolve_epic_executable("game", p.host()), std::nullopt);
    p.write("C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests", "a file");
    EXPECT_EQ(resolve_epic_executable("game", p.host()), std::nullopt);
}

TEST(UbisoftResolver, ValuesOfTheInstallKeyInOrder) {
    PrefixFixture p;
    p.write("C:\\x\\Game.exe", 1);
    p.write("C:\\Ubi\\Folder\\Folder.exe", 1);
    p.write("C:\\Ubi\\Direct.exe", 1);
    p.write("C:\\Ubi\\Second\\second.exe", 1);
    p.machine_hive(
        "[Software\\\\Wow6432Node\\\\Ubisoft\\\\Launcher\\\\Installs\\\\1] 1\n\"InstallDir\"=\"C:\\\\x\"\n"
        "[Software\\\\Wow6432Node\\\\Ubisoft\\\\Launcher\\\\Installs\\\\2] 1\n\"InstallDir\"=\"C:/Ubi/Folder/\"\n"
        "[Software\\\\Wow6432Node\\\\Ubisoft\\\\Launcher\\\\Installs\\\\3] 1\n\"Exe\"=\"C:\\\\Ubi\\\\DIRECT.EXE\"\n"
        "[Software\\\\Wow6432Node\\\\Ubisoft\\\\Launcher\\\\Installs\\\\4] 1\n"
        "\"Root\"=\"C:\\\\\"\n\"NoColon\"=\"Ubi\\\\Folder\"\n\"Num\"=dword:00000004\n"
        "\"Gone\"=\"C:\\\\Ubi\\\\Gone.exe\"\n\"Later\"=\"C:\\\\Ubi\\\\Second\"\n"
        "[Software\\\\Wow6432Node\\\\Ubisoft\\\\Launcher\\\\Installs\\\\5] 1\n\"Gone\"=\"C:\\\\Ubi\\\\Gone.exe\"\n"
        // A folder without an executable named again and again, in other words and through a link.
        "[Software\\\\Wow6432Node\\\\Ubisoft\\\\Launcher\\\\Installs\\\\7] 1\n\"A\"=\"C:\\\\Ubi\\\\Empty\"\n"
        "\"B\"=\"c:/ubi/EMPTY/\"\n\"C\"=\"C:\\\\Ubi\\\\Alias\"\n\"D\"=\"C:\\\\Ubi\\\\Empty\"\n"
        "\"E\"=\"C:\\\\Ubi\\\\Empty\\\\..\\\\Second\"\n");
    p.write("C:\\Ubi\\Empty\\readme.txt", 1);
    p.link_folder("C:\\Ubi\\Empty", "C:\\Ubi\\Alias");
    platform::WindowsHost host = p.host();
    expect_resolved<std::string>(resolve_ubisoft_executable, host, {
        {"1", "C:\\x\\Game.exe"},  // "C:\x" is 4 bytes: considered
        {" 2 ", "C:\\Ubi\\Folder\\Folder.exe"},
        {"3", "C:\\Ubi\\Direct.exe"},
        {"4", "C:\\Ubi\\Second\\second.exe"},  // "C:\", no colon, DWORD and a missing .exe are passed over
        {"5", std::nullopt},
        {"6", std::nullopt},
        {"7", "C:\\Ubi\\Second\\second.exe"},
        {"", std::nullopt},
        {"1\0"s, std::nullopt},
    });
}

}  // namespace
}  // namespace quillmar::store_install_resolve
