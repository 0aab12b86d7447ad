// Store files are read with a size cap: a file past it counts as missing and is logged.
#include "install_files/store_file.hpp"

#include <gtest/gtest.h>

#include "common/logging_test.hpp"
#include "steam_install/find_steam_app_executable.hpp"
#include "common/prefix_fixture.hpp"
#include "store_install_resolve/store_resolvers.hpp"

namespace quillmar::install_files {
namespace {

using store_testing::PrefixFixture;

// Exercises the size-capped read on its own, then through the Steam and Epic lookups that depend
// on store files. Each test lays out its files in a fresh PrefixFixture, and the fixture class
// brings in the log capture that the first test compares with an entry built by too_large. A
// refused file gives the same empty result as an absent one, so that log entry is what tells the
// two apart.
class StoreFile : public quillmar::testing::LoggingTest {
protected:
    StoreFile() : LoggingTest({"shell.resolve"}) {}
};

// The entry carries the bare file name, not the Windows path: C:\s\over.vdf is reported as
// over.vdf.
Json too_large(const char* file, std::uint64_t bytes, std::uint64_t limit) {
    return Json::array({"store_file_too_large", "WARN", "", {{"file", file}, {"bytes", bytes}, {"limitBytes", limit}}});
}

TEST_F(StoreFile, ReadsUpToTheCapAndLogsALargerFile) {
    PrefixFixture p;
    // The cap is inclusive: 10 bytes pass a limit of 10 and 11 do not.
    p.write("C:\\s\\at.vdf", std::string(10, 'a'));
    p.write("C:\\s\\over.vdf", std::string(11, 'b'));
    p.mkdir("C:\\s\\dir.vdf");
    const auto drives = p.host().drives;
    EXPECT_EQ(read_store_file(drives, "C:\\s\\at.vdf", 10), std::string(10, 'a'));
    EXPECT_EQ(read_store_file(drives, "C:\\s\\over.vdf", 10), std::nullopt);
    EXPECT_EQ(read_store_file(drives, "C:\\s\\missing.vdf", 10), std::nullopt);
    EXPECT_EQ(read_store_file(drives, "C:\\s\\dir.vdf", 10), std::nullopt);
    EXPECT_EQ(read_store_file(drives, "Q:\\s\\at.vdf", 10), std::nullopt);
    // The whole list is compared, so the missing file, the folder and the absent drive must not
    // log this entry.
    EXPECT_EQ(log_.summaries(), std::vector<Json>{too_large("over.vdf", 11, 10)});
}

// The lookups themselves: an oversized library list, app manifest or Epic manifest is skipped
// like a missing one.
TEST_F(StoreFile, LookupsSkipOversizedStoreFiles) {
    // The padding alone fills the cap, so text put before it always exceeds the limit while
    // staying readable at the front.
    const std::string pad(kMaxStoreFileBytes, ' ');
    PrefixFixture p;
    p.add_drive('d');
    p.user_hive("[Software\\\\Valve\\\\Steam] 1\n\"SteamPath\"=\"C:\\\\Steam\"\n");
    p.write("C:\\Steam\\steamapps\\libraryfolders.vdf", "\"path\" \"D:\\\\Lib\"" + pad);
    // App 1's own manifest is small; only the oversized library list leads to this drive.
    p.write("D:\\Lib\\steamapps\\appmanifest_1.acf", "\"installdir\" \"One\"");
    p.write("D:\\Lib\\steamapps\\common\\One\\one.exe", 1);
    p.write("C:\\Steam\\steamapps\\appmanifest_2.acf", "\"installdir\" \"Two\"" + pad);
    p.write("C:\\Steam\\steamapps\\common\\Two\\two.exe", 1);
    // Cut to exactly the cap, so app 3 must still be found.
    p.write("C:\\Steam\\steamapps\\appmanifest_3.acf", ("\"installdir\" \"Three\"" + pad).substr(0, kMaxStoreFileBytes));
    p.write("C:\\Steam\\steamapps\\common\\Three\\three.exe", 1);
    const std::string item = R"({"CatalogNamespace":"ns","CatalogItemId":"game","InstallLocation":"C:\\Epic\\Game"})";
    p.write("C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests\\a.item", item + pad);
    p.write("C:\\Epic\\Game\\Game.exe", 1);

    EXPECT_EQ(steam_install::find_steam_app_executable(1, p.host()), std::nullopt);
    EXPECT_EQ(steam_install::find_steam_app_executable(2, p.host()), std::nullopt);
    EXPECT_EQ(steam_install::find_steam_app_executable(3, p.host()), "C:\\Steam\\steamapps\\common\\Three\\three.exe");
    EXPECT_EQ(store_install_resolve::resolve_epic_executable("ns:game", p.host()), std::nullopt);
    // The same manifest without padding now resolves, which shows that size alone hid it before.
    p.write("C:\\ProgramData\\Epic\\EpicGamesLauncher\\Data\\Manifests\\a.item", item);
    EXPECT_EQ(store_install_resolve::resolve_epic_executable("ns:game", p.host()), "C:\\Epic\\Game\\Game.exe");
}

}  // namespace
}  // namespace quillmar::install_files
