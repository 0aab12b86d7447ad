// The drive map: a Windows path maps to nothing or to a place inside the folder of its drive
// or share, ".." never climbing above that root; a relative path that the containment check
// accepts stays inside the folder it is joined to (or is that folder).
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.hpp"
#include "platform/drive_map.hpp"
#include "support/windows_path.hpp"

using namespace quillmar;
namespace fs = std::filesystem;

namespace {

struct Fixture {
    fs::path drive_c, unc, games;
    platform::DriveMap drives;
    Fixture() {
        const fs::path root = fuzz::scratch_dir();
        drive_c = root / "drive_c";
        unc = root / "unc";
        games = drive_c / "Games";
        fuzz::write_file(games / "Foo" / "Foo.exe", "MZ");
        fuzz::write_file(drive_c / "Windows" / "win.ini", "x");
        fuzz::write_file(unc / "server" / "share" / "Dir" / "f.txt", "x");
        fuzz::write_file(root / "outside" / "secret.txt", "x");
        drives.add_drive('C', drive_c);
        drives.set_unc_root(unc);
    }
};

// Lexically inside `base` (or `base` itself) after ".." and "." are resolved.
bool within(const fs::path& p, const fs::path& base) {
    const fs::path n = p.lexically_normal();
    const fs::path rel = n.lexically_relative(base.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    FuzzedDataProvider fdp(data, size);
    const std::string path = fdp.ConsumeRandomLengthString(256);
    const std::string rel = fdp.ConsumeRemainingBytesAsString();

    if (auto host = f.drives.to_host(path)) {
        QM_FUZZ_CHECK(within(*host, f.drive_c) || within(*host, f.unc));
        // A share's server may be named "?", which reads back as the verbatim prefix; drive paths map back.
        if (within(*host, f.drive_c)) {
            auto w = f.drives.to_windows(*host);
            QM_FUZZ_CHECK(w && f.drives.to_host(*w).has_value());
        }
    }
    if (auto canon = f.drives.canonicalize(path)) {
        QM_FUZZ_CHECK(canon->starts_with("\\\\?\\C:\\") || canon->starts_with("\\\\?\\UNC\\"));
    }
    (void)f.drives.is_file(path);
    (void)support::windows_path_components(path);
    (void)support::file_extension(path);

    if (support::is_contained_relative_path(rel)) {
        const std::string joined = support::join_windows_path("C:\\Games", rel);
        if (auto host = f.drives.to_host(joined)) {
            QM_FUZZ_CHECK(within(*host, f.games));  // "." names the folder itself
        }
    }
    return 0;
}
