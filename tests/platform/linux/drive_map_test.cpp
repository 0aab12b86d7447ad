#include "platform/drive_map.hpp"

#include <gtest/gtest.h>

#include "common/prefix_fixture.hpp"

namespace quillmar::platform {
namespace {

using namespace std::string_literals;

namespace fs = std::filesystem;
using store_testing::PrefixFixture;

TEST(DriveMap, WindowsPathsMapOntoDriveFolders) {
    PrefixFixture p;
    p.add_drive('d');
    p.write("C:\\Games\\Foo\\Foo.exe", 1);
    fs::create_directories(p.root() / "dosdevices" / "unc" / "nas" / "games" / "Bar");
    DriveMap drives(p.prefix());
    const fs::path c = p.root() / "dosdevices" / "c:";
    const fs::path unc = p.root() / "dosdevices" / "unc" / "nas" / "games";

    struct Case {
        const char* win;
        std::optional<fs::path> host;
    } cases[] = {
        {"C:\\Games\\Foo\\Foo.exe", c / "Games" / "Foo" / "Foo.exe"},
        {"c:/games/foo/foo.EXE", c / "Games" / "Foo" / "Foo.exe"},  // case-insensitive, either separator
        {"C:\\Games\\\\.\\Foo\\", c / "Games" / "Foo"},
        {"\\\\?\\C:\\Games", c / "Games"},
        {"C:\\", c},
        {"C:", c},
        {"C:\\Games\\..\\..\\..\\etc", c / "etc"},  // ".." stops at the drive root
        {"C:\\Games\\New", c / "Games" / "New"},    // missing names stay as given
        {"C:\\New\\games\\foo", c / "New" / "games" / "foo"},  // and so does all below them
        {"C:\\\xff\\games", c / "\xff" / "games"},
        {"D:\\x", p.root() / "dosdevices" / "d:" / "x"},
        {"\\\\nas\\games\\Bar", unc / "Bar"},
        {"\\\\?\\UNC\\nas\\games\\Bar", unc / "Bar"},
        {"//NAS/Games/bar", unc / "Bar"},
        {"\\\\nas\\games\\..\\..\\Bar", unc / "Bar"},  // ".." stops at the share
        {"E:\\x", std::nullopt},                  // unmapped drive
        {"Games\\Foo", std::nullopt},             // relative
        {"\\Games\\Foo", std::nullopt},           // rooted without a drive
        {"C:Games", std::nullopt},                // drive-relative
        {"C:\\Games\\Foo.exe:stream", std::nullopt},
        {"\\\\nas", std::nullopt},                // a server without a share
        {"", std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.win);
        EXPECT_EQ(drives.to_host(k.win), k.host);
    }
    // A NUL would cut the host path short: never mapped.
    EXPECT_EQ(drives.to_host("C:\\Games\0\\x"s), std::nullopt);
    EXPECT_FALSE(DriveMap().is_dir("C:\\"));
}

// A lookup that tries many names in one folder lists it once: the map keeps what it listed, and
// a new map lists the folder again.
TEST(DriveMap, AFolderIsListedOncePerMap) {
    PrefixFixture p;
    p.mkdir("C:\\Games");
    const fs::path c = p.root() / "dosdevices" / "c:";
    DriveMap drives(p.prefix());
    EXPECT_EQ(drives.to_host("C:\\games\\foo"), c / "Games" / "foo");  // "games" is matched by listing C:
    p.mkdir("C:\\Games\\FOO");
    p.mkdir("C:\\Other");
    EXPECT_EQ(drives.to_host("C:\\games\\foo"), c / "Games" / "foo");
    EXPECT_EQ(drives.to_host("C:\\other"), c / "other");
    EXPECT_EQ(DriveMap(p.prefix()).to_host("C:\\games\\foo"), c / "Games" / "FOO");
    EXPECT_EQ(DriveMap(p.prefix()).to_host("C:\\other"), c / "Other");
}

TEST(DriveMap, CanonicalPathsCarryTheVerbatimPrefixAndTheDriveOfTheTarget) {
    PrefixFixture p;
    p.add_drive('e');
    p.write("E:\\Games\\Foo\\Foo.exe", 1);
    p.link_folder("E:\\Games\\Foo", "C:\\Steam\\steamapps\\common\\Foo");
    // A drive for the whole file system, as Wine's z: is: the most specific drive still wins.
    fs::create_directory_symlink("/", p.root() / "dosdevices" / "z:");
    fs::create_directories(p.root() / "dosdevices" / "unc" / "nas" / "share");
    std::ofstream(p.root() / "dosdevices" / "unc" / "nas" / "share" / "a.exe") << "x";
    DriveMap drives(p.prefix());

    EXPECT_EQ(drives.canonicalize("c:/steam/STEAMAPPS/common/foo/foo.exe"), "\\\\?\\E:\\Games\\Foo\\Foo.exe");
    EXPECT_EQ(drives.canonicalize("\\\\nas\\share\\A.EXE"), "\\\\?\\UNC\\nas\\share\\a.exe");
    EXPECT_EQ(drives.canonicalize("C:\\"), "\\\\?\\C:\\");
    EXPECT_EQ(drives.canonicalize("C:\\missing.exe"), std::nullopt);
    EXPECT_TRUE(drives.is_file("C:\\Steam\\steamapps\\common\\Foo\\Foo.exe"));
    EXPECT_TRUE(drives.is_dir("C:\\Steam\\steamapps\\common\\Foo"));
    EXPECT_FALSE(drives.is_file("C:\\Steam"));
    EXPECT_EQ(drives.read_file("E:\\Games\\Foo\\Foo.exe"), "x");
    EXPECT_EQ(drives.read_file("E:\\Games\\Foo"), std::nullopt);  // a folder
}

TEST(DriveMap, PrefixWithoutDosdevicesUsesDriveC) {
    PrefixFixture p;
    p.write("C:\\ProgramData\\x.txt", 1);
    fs::remove_all(p.root() / "dosdevices");
    WindowsHost host = p.host();
    EXPECT_TRUE(host.drives.is_file("C:\\ProgramData\\x.txt"));
    EXPECT_FALSE(host.drives.has_drive('d'));
    EXPECT_EQ(host.environment_variable("ProgramData"), "C:\\ProgramData");
    EXPECT_EQ(host.environment_variable("PROGRAMDATA"), "C:\\ProgramData");
    EXPECT_EQ(host.environment_variable("ProgramFiles"), std::nullopt);

    fs::remove_all(p.root() / "drive_c");
    EXPECT_EQ(p.host().environment_variable("ProgramData"), std::nullopt);
}

TEST(DriveMap, ActivePrefixIsInjectable) {
    PrefixFixture p;
    {
        ScopedWinePrefix scoped(p.root());
        EXPECT_EQ(active_wine_prefix().root, p.root());
        ScopedWinePrefix none(p.root() / "missing");
        EXPECT_TRUE(active_wine_prefix().root.empty());
        EXPECT_FALSE(open_windows_host(active_wine_prefix()).program_data.has_value());
    }
}

}  // namespace
}  // namespace quillmar::platform
