/*
 * Locates a Steam game's executable by following the registry to the Steam folder, that folder to
 * its libraries, and a library's manifest to the install folder. Libraries are tried in order, the
 * Steam folder itself first, and one without a usable manifest or folder is passed over. The first
 * install folder that exists settles the answer. Both Steam files are checked for valid UTF-8
 * before capture_group_1 sees them, which its matching depends on.
 */
#include "steam_install/find_steam_app_executable.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "install_files/exe_scan.hpp"
#include "install_files/store_file.hpp"
#include "support/normalize_exe_path.hpp"
#include "support/text.hpp"
#include "support/windows_path.hpp"

namespace quillmar::steam_install {

namespace {

using platform::RegistryHive;
using support::join_windows_path;

// Captures the quoted text after a "path" key in any letter case, up to the next quote. Escapes
// stay as written: "path" "D:\\Games" yields D:\\Games with both backslashes, which
// library_folders then undoes.
constexpr std::string_view kLibraryPathPattern = R"re((?i)"path"\s+"([^"]+)")re";
constexpr std::string_view kInstallDirPattern = R"re((?i)"installdir"\s+"([^"]+)")re";

// Group 1 of every match (or of the first only), left to right, over valid UTF-8 text.
std::vector<std::string> capture_group_1(std::string_view pattern, std::string_view text, bool first_only) {
    // The text must already be valid UTF-8: matching runs with PCRE2_NO_UTF_CHECK, and PCRE2
    // leaves the behaviour undefined for invalid text under that flag.
    int code = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> re(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP, &code,
                      &offset, nullptr),
        &pcre2_code_free);
    if (!re) throw std::logic_error("fixed Steam pattern failed to compile");
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> md(
        pcre2_match_data_create_from_pattern(re.get(), nullptr), &pcre2_match_data_free);
    std::vector<std::string> out;
    PCRE2_SIZE start = 0;
    while (start <= text.size()) {
        const int rc = pcre2_match(re.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                                   PCRE2_NO_UTF_CHECK, md.get(), nullptr);
        // PCRE2 returns the highest matched group number plus one, so 2 means group 1 is set. No
        // match and a matching error are both negative and end the loop with what was collected so
        // far.
        if (rc < 2) break;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
        // Offsets come in pairs: ov[0] and ov[1] bound the whole match, ov[2] and ov[3] bound
        // group 1.
        out.emplace_back(text.substr(ov[2], ov[3] - ov[2]));
        if (first_only) break;
        start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;  // the pattern never matches empty; stay safe anyway
    }
    return out;
}

std::optional<std::string> registry_text(const platform::Registry& reg, RegistryHive hive, std::string_view key,
                                         std::string_view name) {
    const platform::RegistryKey* k = reg.open_key(hive, key);
    if (!k) return std::nullopt;
    const platform::RegistryValue* v = k->value(name);
    if (!v) return std::nullopt;
    return platform::registry_value_text(*v);
}

// The Steam folder: trimmed, trailing separators removed; none when nothing is left.
std::optional<std::string> clean_root(std::optional<std::string> raw) {
    if (!raw) return std::nullopt;
    std::string root = support::trimmed(*raw);
    while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
    if (root.empty()) return std::nullopt;
    return root;
}

std::optional<std::string> steam_root(const platform::Registry& reg) {
    // The current user's value wins; the machine-wide one is read when the first is missing, has
    // no text or is blank after cleaning.
    if (auto r = clean_root(registry_text(reg, RegistryHive::current_user, "Software\\Valve\\Steam", "SteamPath"))) {
        return r;
    }
    return clean_root(
        registry_text(reg, RegistryHive::local_machine, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"));
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement is not replaced again: four
    // backslashes become two, not one. `from` must not be empty, since an empty string is found at
    // every position and the loop would not end.
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
    return s;
}

struct ComponentsHash {
    std::size_t operator()(const std::vector<std::string>& components) const noexcept {
        // Multiplying before mixing in the next component makes the hash depend on their order. A
        // collision does no harm, as the set still compares the component lists themselves.
        std::size_t h = components.size();
        for (const std::string& c : components) h = h * 1'000'003 ^ std::hash<std::string>()(c);
        return h;
    }
};

// The root first, then each library of the file once (the same path component by component).
std::vector<std::string> library_folders(const platform::DriveMap& drives, const std::string& root) {
    std::vector<std::string> libs{root};
    // Seeding the set with the root keeps a library file that lists the Steam folder itself from
    // adding it a second time.
    std::unordered_set<std::vector<std::string>, ComponentsHash> seen{support::windows_path_components(root)};
    auto text = install_files::read_store_file(drives, join_windows_path(root, "steamapps\\libraryfolders.vdf"));
    if (!text || !support::is_valid_utf8(*text)) return libs;
    for (std::string path : capture_group_1(kLibraryPathPattern, *text, false)) {
        // Doubled backslashes are undone before slashes are turned. In the other order
        // "//server/share" would become "\\server\share" and then lose one of its two leading
        // backslashes.
        path = replace_all(std::move(path), "\\\\", "\\");
        path = replace_all(std::move(path), "/", "\\");
        path = support::trimmed(path);
        if (path.empty()) continue;
        if (!seen.insert(support::windows_path_components(path)).second) continue;
        libs.push_back(std::move(path));
    }
    return libs;
}

}  // namespace

std::optional<std::string> find_steam_app_executable(std::uint32_t app_id, const platform::WindowsHost& host) {
    if (app_id == 0) return std::nullopt;
    const std::optional<std::string> root = steam_root(host.registry);
    if (!root) return std::nullopt;
    const std::string manifest_name = "steamapps\\appmanifest_" + std::to_string(app_id) + ".acf";
    for (const std::string& lib : library_folders(host.drives, *root)) {
        const std::string manifest = join_windows_path(lib, manifest_name);
        if (!host.drives.is_file(manifest)) continue;
        auto text = install_files::read_store_file(host.drives, manifest);
        if (!text || !support::is_valid_utf8(*text)) continue;
        auto dirs = capture_group_1(kInstallDirPattern, *text, true);
        if (dirs.empty()) continue;
        const std::string install_dir = support::trimmed(dirs.front());
        // A manifest is outside input: its folder must stay inside this library's common folder.
        if (install_dir.empty() || !support::is_contained_relative_path(install_dir)) continue;
        const std::string folder = join_windows_path(join_windows_path(lib, "steamapps\\common"), install_dir);
        // A manifest can outlive its game folder, so a missing folder lets a later library answer.
        if (!host.drives.is_dir(folder)) continue;
        auto exe = install_files::pick_game_executable(host.drives, folder);
        // Once the folder exists the search is over: a folder without a suitable executable gives
        // none, and the remaining libraries are not tried.
        if (!exe) return std::nullopt;
        // When canonicalising fails, the path from the scan is reported instead.
        std::string shown = host.drives.canonicalize(*exe).value_or(*exe);
        return support::strip_verbatim_prefix(support::utf8_lossy(shown));
    }
    return std::nullopt;
}

std::optional<std::string> find_steam_app_executable(std::uint32_t app_id) {
    // Zero is turned away here too, so that the Windows host is not opened for an id that cannot
    // match.
    if (app_id == 0) return std::nullopt;
    return find_steam_app_executable(app_id, platform::open_windows_host(platform::active_wine_prefix()));
}

}  // namespace quillmar::steam_install
