// Epic's .item manifests: a damaged file is skipped, and the executable found lies inside the
// install folder the manifest names (its launch executable never climbs out of it).
#include "fuzz_check.hpp"
#include "platform/wine_prefix.hpp"
#include "store_install_resolve/store_resolvers.hpp"
#include "support/json.hpp"
#include "support/text.hpp"

using namespace quillmar;
namespace fs = std::filesystem;

namespace {

const fs::path& prefix() {
    static const fs::path root = fuzz::make_prefix([](const fs::path& c) {
        fuzz::write_file(c / "Games" / "A" / "a.exe", "MZa");
        fuzz::write_file(c / "Games" / "A" / "Bin" / "b.exe", "MZbb");
        fuzz::write_file(c / "Games" / "AB" / "evil.exe", "MZevil");
        fuzz::write_file(c / "Other" / "o.exe", "MZo");
    });
    return root;
}

std::string member(const Json& j, const char* name) {
    auto it = j.find(name);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& root = prefix();
    const std::string_view in = fuzz::text(data, size);
    fuzz::write_file(root / "drive_c" / "ProgramData" / "Epic" / "EpicGamesLauncher" / "Data" / "Manifests" / "a.item", in);
    const platform::WindowsHost host = platform::open_windows_host(platform::WinePrefix{root});

    std::vector<std::string> ids = {"item", "ns:item"};
    std::string location;
    if (auto j = support::parse_json_bounded(in); j && j->is_object()) {
        const std::string item = member(*j, "CatalogItemId");
        ids.push_back(item);
        ids.push_back(member(*j, "CatalogNamespace") + ":" + item);
        location = support::trimmed(member(*j, "InstallLocation"));
    }
    for (const std::string& id : ids) {
        auto exe = store_install_resolve::resolve_epic_executable(id, host);
        if (!exe) continue;
        // The only manifest names this folder: the pick lies below it.
        auto canon = host.drives.canonicalize(location);
        QM_FUZZ_CHECK(canon.has_value());
        std::string folder = canon->substr(4);  // without "\\?\"
        if (!folder.ends_with('\\')) folder += '\\';
        QM_FUZZ_CHECK(fuzz::starts_with_nocase(*exe, folder));
    }
    return 0;
}
