#include "install_files/exe_scan.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <unordered_set>

#include "platform/file_identity.hpp"
#include "support/normalize_exe_path.hpp"
#include "support/text.hpp"
#include "support/windows_path.hpp"

namespace quillmar::install_files {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 14> kSkippedExeNameParts = {
    "uninstall", "crashhandler", "crashreporter",   "unitycrashhandler", "vc_redist",
    "vcredist",  "dxsetup",      "setup",           "redistributable",   "dotnet",
    "ffmpeg",    "webhelper",    "steamservice",    "gameoverlayui"};

constexpr std::array<std::string_view, 7> kSkippedScanFolders = {
    "redist", "directx", "dotnetfx", "__macosx", "installers", "steamworks", "_commonredist"};

bool is_exe_name(std::string_view name) {
    auto ext = support::file_extension(name);
    return ext && support::ascii_lower(*ext) == "exe";
}

bool skipped_exe(std::string_view name) {
    const std::string lower = support::is_valid_utf8(name) ? support::ascii_lower(name) : std::string();
    return std::any_of(kSkippedExeNameParts.begin(), kSkippedExeNameParts.end(),
                       [&](std::string_view part) { return support::contains(lower, part); });
}

bool skipped_folder(std::string_view name) {
    if (!support::is_valid_utf8(name)) return false;
    const std::string lower = support::ascii_lower(name);
    return support::starts_with(lower, "._") ||
           std::find(kSkippedScanFolders.begin(), kSkippedScanFolders.end(), lower) != kSkippedScanFolders.end();
}

// True when `path` is `root` or lies below it (both canonical).
bool is_within(const fs::path& root, const fs::path& path) {
    auto r = root.begin(), p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *r != *p) return false;
    }
    return true;
}

// A folder to list: the Windows text and the host path side by side, so each entry costs one
// type test rather than a fresh path mapping.
struct Folder {
    fs::path host;
    std::string win;
};

using SeenFolders = std::unordered_set<platform::FileIdentity, platform::FileIdentityHash>;

// False for a folder that was reached before: links that lead back into the tree would have the
// walk list the same folders again at every level (about k^5 listings for k links to the top).
bool first_visit(SeenFolders& seen, const fs::path& host) {
    const std::optional<platform::FileIdentity> id = platform::file_identity(host);
    return !id || seen.insert(*id).second;
}

// Appends the candidates of `folder`, at `level`, and the folders to list at the next level. A
// link is followed only while its target stays inside the install folder: one that points out
// (to "/", another game, a system file) would have the scan walk the host and answer a file that
// is no part of the game.
void list_folder(const fs::path& root, const Folder& folder, std::uint64_t level, SeenFolders& seen,
                 std::vector<Folder>& next, std::vector<ExeCandidate>& out) {
    std::error_code ec;
    fs::directory_iterator it(folder.host, ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path host = it->path();
        const std::string name = host.filename().string();
        std::error_code sec;
        if (it->is_symlink(sec)) {
            const fs::path target = fs::canonical(host, sec);
            if (sec || !is_within(root, target)) continue;
        }
        const fs::file_status st = fs::status(host, sec);  // links followed
        if (sec) continue;
        if (fs::is_regular_file(st)) {
            if (!is_exe_name(name) || skipped_exe(name)) continue;
            std::error_code zec;
            const std::uintmax_t size = fs::file_size(host, zec);
            out.push_back({zec ? 0 : static_cast<std::uint64_t>(size), level + 1,
                           support::join_windows_path(folder.win, name)});
        } else if (fs::is_directory(st)) {
            if (skipped_folder(name) || level + 1 > kExeScanMaxDepth || !first_visit(seen, host)) continue;
            next.push_back({host, support::join_windows_path(folder.win, name)});
        }
    }
}

// The walk goes level by level, each level's folders in the order a depth-first walk in listing
// order would reach them, so a folder is met first at the shallowest level any way reaches it,
// and first among the ways at that level. Listing it there only is listing it once: the ways met
// later give the same files no shallower and no earlier, so the pick stays what a walk of every
// way would choose.
void collect(const fs::path& root, Folder top, std::uint64_t level, std::vector<ExeCandidate>& out) {
    SeenFolders seen;
    first_visit(seen, top.host);
    std::vector<Folder> current{std::move(top)};
    for (; level <= kExeScanMaxDepth && !current.empty(); ++level) {
        std::vector<Folder> next;
        for (const Folder& folder : current) list_folder(root, folder, level, seen, next, out);
        current = std::move(next);
    }
}

}  // namespace

void collect_exe_candidates(const platform::DriveMap& drives, std::string_view folder, std::uint64_t level,
                            std::vector<ExeCandidate>& out) {
    auto host = drives.to_host(folder);
    if (!host) return;
    std::error_code ec;
    const fs::path root = fs::canonical(*host, ec);
    if (ec) return;
    collect(root, Folder{*host, std::string(folder)}, level, out);
}

std::optional<std::string> pick_game_executable(const platform::DriveMap& drives, std::string_view install_dir) {
    std::vector<ExeCandidate> found;
    collect_exe_candidates(drives, install_dir, 0, found);
    if (found.empty()) return std::nullopt;
    std::stable_sort(found.begin(), found.end(), [](const ExeCandidate& a, const ExeCandidate& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.size_bytes > b.size_bytes;
    });
    return std::move(found.front().exe_path);
}

std::optional<std::string> finalize_exe_candidate(const platform::DriveMap& drives, std::string_view path) {
    if (!drives.is_file(path)) return std::nullopt;
    std::string text = drives.canonicalize(path).value_or(std::string(path));
    return support::strip_verbatim_prefix(support::utf8_lossy(text));
}

}  // namespace quillmar::install_files
