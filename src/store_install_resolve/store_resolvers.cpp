/*
 * Finds the executable of an installed GOG, EA, Epic or Ubisoft game from what each store leaves
 * in the registry or under ProgramData. GOG and Ubisoft ids lead to registry keys, an EA id names
 * a content folder, and an Epic id is matched against manifest files. Where a store gives a folder
 * rather than a file, the executable scan picks from it. Each path returned has passed through
 * finalize_exe_candidate, directly or by way of pick_and_finalize. Missing data leads to the next
 * candidate or to none.
 */
#include "store_install_resolve/store_resolvers.hpp"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "install_files/exe_scan.hpp"
#include "install_files/store_file.hpp"
#include "platform/file_identity.hpp"
#include "support/contains_nul.hpp"
#include "support/json.hpp"
#include "support/normalize_exe_path.hpp"
#include "support/text.hpp"
#include "support/windows_path.hpp"

namespace quillmar::store_install_resolve {

namespace fs = std::filesystem;
using platform::RegistryHive;
using platform::RegistryView;

namespace {

// The scan's pick in `folder`, as reported.
std::optional<std::string> pick_and_finalize(const platform::DriveMap& drives, std::string_view folder) {
    auto exe = install_files::pick_game_executable(drives, folder);
    if (!exe) return std::nullopt;
    return install_files::finalize_exe_candidate(drives, *exe);
}

// A missing member and one that is not text both come back empty. Trimming and lower-casing match
// what resolve_epic_executable does to the requested id, so the two can be compared with a plain
// ==.
std::string member_text(const Json& manifest, const char* name) {
    auto it = manifest.find(name);
    if (it == manifest.end() || !it->is_string()) return {};
    return support::lower_case_full(support::trim_white_space(it->get_ref<const std::string&>()));
}

// The names of the manifest folder's entries in listing order; none when it cannot be listed.
std::optional<std::vector<std::string>> list_names(const platform::DriveMap& drives, std::string_view folder) {
    auto host = drives.to_host(folder);
    std::error_code ec;
    if (!host || !fs::is_directory(*host, ec)) return std::nullopt;
    fs::directory_iterator it(*host, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    // An error while stepping ends the loop and keeps the names read so far, so a listing that
    // breaks off still gives its first manifests a chance.
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
    return names;
}

}  // namespace

std::optional<std::string> resolve_gog_executable(std::uint32_t product_id, const platform::WindowsHost& host) {
    if (product_id == 0) return std::nullopt;
    const std::string id = std::to_string(product_id);
    struct Location {
        const char* key;
        RegistryView view;
    };
    // Order is precedence. The first and last rows name the same key, read through the 64-bit and
    // then the 32-bit registry view.
    constexpr Location kLocations[] = {
        {"SOFTWARE\\WOW6432Node\\GOG.com\\Games", RegistryView::wow64_64},
        {"SOFTWARE\\GOG.com\\Games", RegistryView::wow64_64},
        {"SOFTWARE\\WOW6432Node\\GOG.com\\Games", RegistryView::wow64_32},
    };
    for (const Location& loc : kLocations) {
        const platform::RegistryKey* key =
            host.registry.open_key(RegistryHive::local_machine, std::string(loc.key) + "\\" + id, loc.view);
        if (!key) continue;
        const platform::RegistryValue* exe = key->value("exe");
        if (!exe) continue;
        auto text = platform::registry_value_text(*exe);
        if (!text) continue;
        const std::string path = support::trimmed(*text);
        // A key left behind by a removed game names a file that is gone, so the next location gets
        // its turn. The first file that exists ends the search.
        if (path.empty() || !host.drives.is_file(path)) continue;
        return install_files::finalize_exe_candidate(host.drives, path);
    }
    return std::nullopt;
}

std::optional<std::string> resolve_ea_executable(std::string_view product_id, const platform::WindowsHost& host) {
    const std::string id = support::trimmed(product_id);
    if (id.empty() || support::contains_nul(id)) return std::nullopt;
    // One folder name: nothing that leaves LocalContent.
    if (id.find_first_of("\\/:") != std::string::npos || id == "." || id == "..") return std::nullopt;
    auto program_data = host.environment_variable("ProgramData");
    if (!program_data) return std::nullopt;
    // The id becomes the last folder of the path, which is why the checks above must come before
    // this join: id "abc" gives Origin\LocalContent\abc under ProgramData.
    const std::string folder = support::join_windows_path(*program_data, "Origin\\LocalContent\\" + id);
    if (!host.drives.is_dir(folder)) return std::nullopt;
    return pick_and_finalize(host.drives, folder);
}

std::optional<std::string> resolve_epic_executable(std::string_view catalog_id, const platform::WindowsHost& host) {
    if (support::contains_nul(catalog_id)) return std::nullopt;
    std::string key = support::lower_case_full(support::trim_white_space(catalog_id));
    bool by_namespace = false;
    // An id may be an item alone or "namespace:item", split at the first colon. " NS : Item "
    // becomes "ns:item" and is compared with both manifest members; ":item" has an empty side, so
    // it stays whole and is compared with item ids alone.
    if (const std::size_t colon = key.find(':'); colon != std::string::npos) {
        const std::string ns = support::trimmed(std::string_view(key).substr(0, colon));
        const std::string item = support::trimmed(std::string_view(key).substr(colon + 1));
        if (!ns.empty() && !item.empty()) {
            key = ns + ":" + item;
            by_namespace = true;
        }
    }

    auto program_data = host.environment_variable("ProgramData");
    if (!program_data) return std::nullopt;
    const std::string folder = support::join_windows_path(*program_data, "Epic\\EpicGamesLauncher\\Data\\Manifests");
    auto names = list_names(host.drives, folder);
    if (!names) return std::nullopt;

    for (const std::string& name : *names) {
        auto ext = support::file_extension(name);
        // The extension is compared without regard to case, so "A.ITEM" counts as a manifest as
        // well.
        if (!ext || support::ascii_lower(*ext) != "item") continue;
        const std::string file = support::join_windows_path(folder, name);
        if (!host.drives.is_file(file)) continue;
        // A damaged manifest (users move games and break these files) skips that file only.
        auto text = install_files::read_store_file(host.drives, file);
        if (!text || !support::is_valid_utf8(*text)) continue;
        auto manifest = support::parse_json_bounded(*text);
        if (!manifest || !manifest->is_object()) continue;

        // Only the JSON value true marks an unfinished install; a missing member, false or the
        // text "true" lets the manifest through.
        if (auto inc = manifest->find("bIsIncompleteInstall"); inc != manifest->end() && *inc == Json(true)) continue;
        const std::string ns = member_text(*manifest, "CatalogNamespace");
        const std::string item = member_text(*manifest, "CatalogItemId");
        // Without this, a blank requested id would equal the empty id of a manifest that has none
        // and pick an unrelated game.
        if (item.empty()) continue;
        if ((by_namespace ? ns + ":" + item : item) != key) continue;

        auto location_it = manifest->find("InstallLocation");
        if (location_it == manifest->end() || !location_it->is_string()) continue;
        const std::string location = support::trimmed(location_it->get_ref<const std::string&>());
        if (location.empty()) continue;
        std::string launch;
        if (auto le = manifest->find("LaunchExecutable"); le != manifest->end() && le->is_string()) {
            launch = support::trimmed(le->get_ref<const std::string&>());
            // Separators are made uniform before the containment check and the join:
            // "Bin/Win64/x.exe" becomes "Bin\Win64\x.exe".
            std::replace(launch.begin(), launch.end(), '/', '\\');
        }
        if (!host.drives.is_dir(location)) continue;
        // The launch executable is followed only while it stays inside the install folder.
        if (!launch.empty() && support::is_contained_relative_path(launch)) {
            // When the named executable yields nothing, the scan of the install folder below is
            // the fallback.
            if (auto exe = install_files::finalize_exe_candidate(host.drives, support::join_windows_path(location, launch))) return exe;
        }
        // An empty scan does not end the search; another manifest with the same ids may still
        // point to a usable folder.
        if (auto exe = pick_and_finalize(host.drives, location)) return exe;
    }
    return std::nullopt;
}

std::optional<std::string> resolve_ubisoft_executable(std::string_view space_id, const platform::WindowsHost& host) {
    const std::string id = support::trimmed(space_id);
    if (id.empty() || support::contains_nul(id)) return std::nullopt;
    const platform::RegistryKey* key = host.registry.open_key(
        RegistryHive::local_machine, "SOFTWARE\\WOW6432Node\\Ubisoft\\Launcher\\Installs\\" + id, RegistryView::wow64_64);
    if (!key) return std::nullopt;
    // A place that gave nothing gives nothing when another value names it again, in the same
    // words, in others or through a link: a key may hold many thousands of values.
    std::unordered_set<std::string> tried;
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> scanned;
    // Value names are ignored: the data of each value is tried in the key's order until one leads
    // to an executable.
    for (const platform::RegistryValue& value : key->values) {
        auto raw = platform::registry_value_text(value);
        if (!raw) continue;
        const std::string text = support::trimmed(*raw);
        // A usable place needs a colon and at least four characters, as in "C:\x". The three
        // characters of "C:\" fall short, so a drive root written that way is not scanned.
        if (text.size() < 4 || text.find(':') == std::string::npos) continue;
        const std::optional<fs::path> place = host.drives.to_host(text);
        // Keyed by host path, so two spellings that map to the same host path are examined once.
        // The place is recorded before it is examined, so a failed one is not repeated.
        if (!place || !tried.insert(place->native()).second) continue;
        if (support::ends_with(support::lower_case_full(text), ".exe") && host.drives.is_file(text)) {
            // An existing .exe file settles the answer at once, and later values are not looked
            // at.
            return install_files::finalize_exe_candidate(host.drives, text);
        }
        if (host.drives.is_dir(text)) {
            const std::optional<platform::FileIdentity> id = platform::file_identity(*place);
            // Catches a folder reached again under another host path, such as through a link. When
            // its identity cannot be read, the folder is scanned anyway.
            if (id && !scanned.insert(*id).second) continue;
            if (auto exe = pick_and_finalize(host.drives, text)) return exe;
        }
    }
    return std::nullopt;
}

}  // namespace quillmar::store_install_resolve
