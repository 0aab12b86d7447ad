// Steam's libraryfolders.vdf and app manifest: whatever they say, the executable found is one
// inside a library's steamapps\common folder, never one elsewhere on the drive.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.hpp"
#include "platform/wine_prefix.hpp"
#include "steam_install/find_steam_app_executable.hpp"

using namespace quillmar;
namespace fs = std::filesystem;

namespace {

// The folder tree is built on the first call and kept for the run, so the inputs share it and only
// the library list and the app manifests are rewritten for each one. The executables under common
// are the ones that may be found, and the three evil.exe files lie just outside a common folder as
// bait.
const fs::path& prefix() {
    static const fs::path root = fuzz::make_prefix([](const fs::path& c) {
        fuzz::write_file(c.parent_path() / "user.reg",
                         "WINE REGISTRY Version 2\n\n[Software\\\\Valve\\\\Steam] 1700000000\n"
                         "\"SteamPath\"=\"c:\\\\steam\"\n");
        fuzz::write_file(c / "steam" / "steamapps" / "common" / "Game" / "game.exe", "MZgame");
        fuzz::write_file(c / "lib2" / "steamapps" / "common" / "Other" / "other.exe", "MZother");
        fuzz::write_file(c / "steam" / "evil.exe", "MZevil-in-steam-root");
        fuzz::write_file(c / "outside" / "evil.exe", "MZevil-outside");
        fuzz::write_file(c / "outside" / "steamapps" / "evil.exe", "MZevil-steamapps");
    });
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& root = prefix();
    FuzzedDataProvider fdp(data, size);
    const std::string vdf = fdp.ConsumeRandomLengthString(4096);
    const std::string acf = fdp.ConsumeRemainingBytesAsString();
    const fs::path c = root / "drive_c";
    fuzz::write_file(c / "steam" / "steamapps" / "libraryfolders.vdf", vdf);
    // The same manifest goes into three libraries, so app 570 can be found in whichever of them
    // the library list names.
    for (const char* lib : {"steam", "lib2", "outside"}) fuzz::write_file(c / lib / "steamapps" / "appmanifest_570.acf", acf);

    const platform::WindowsHost host = platform::open_windows_host(platform::WinePrefix{root});
    if (auto exe = steam_install::find_steam_app_executable(570, host)) {
        QM_FUZZ_CHECK(fuzz::starts_with_nocase(*exe, "C:\\steam\\steamapps\\common\\") ||
                      fuzz::starts_with_nocase(*exe, "C:\\lib2\\steamapps\\common\\") ||
                      fuzz::starts_with_nocase(*exe, "C:\\outside\\steamapps\\common\\"));
        // The prefix test alone would pass "C:\outside\steamapps\common\..\evil.exe", which begins
        // with an allowed folder and still leaves it. The bait's name catches such a path.
        QM_FUZZ_CHECK(exe->find("evil") == std::string::npos);
    }
    return 0;
}
