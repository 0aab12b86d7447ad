#include "install_files/exe_scan.hpp"

#include <algorithm>
#include <array>
#include <filesystem>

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

// The walk keeps the Windows text and the host path side by side, so each entry costs one
// type test rather than a fresh path mapping. A link is followed only while its target stays
// inside the install folder: one that points out (to "/", another game, a system file) would
// have the scan walk the host and answer a file that is no part of the game.
void collect(const fs::path& root, const fs::path& host_dir, const std::string& win_dir, std::uint64_t level,
             std::vector<ExeCandidate>& out) {
    if (level > kExeScanMaxDepth) return;
    std::error_code ec;
    fs::directory_iterator it(host_dir, ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const fs::path host = it->path();
        const std::string name = host.filename().string();
        const std::string win = support::join_windows_path(win_dir, name);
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
            out.push_back({zec ? 0 : static_cast<std::uint64_t>(size), level + 1, win});
        } else if (fs::is_directory(st)) {
            if (skipped_folder(name)) continue;
            collect(root, host, win, level + 1, out);
        }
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
    collect(root, *host, std::string(folder), level, out);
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
