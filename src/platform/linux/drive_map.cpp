// Drives of a Wine prefix: dosdevices/<letter>: links (or drive_c/ alone), UNC shares under
// dosdevices/unc/<server>/<share>.
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "platform/drive_map.hpp"
#include "platform/wine_prefix.hpp"
#include "support/contains_nul.hpp"
#include "support/normalize_exe_path.hpp"
#include "support/text.hpp"
#include "support/windows_path.hpp"

namespace quillmar::platform {

namespace fs = std::filesystem;

namespace {

using support::is_windows_separator;
using support::split_windows_path;

char ascii_lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_drive_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

struct DriveMap::Listings {
    // One listing of a folder: every name, in listing order. `listed` is false when the folder
    // could not be listed.
    struct Listing {
        bool listed = false;
        std::vector<std::string> entries;
        std::unordered_set<std::string_view> names;  // of `entries`

        // The first entry, in listing order, whose full lower-cased form is `lower`; the forms are
        // made on the first such question, as most lookups find every name as it is written.
        std::optional<std::string_view> with_lower_name(const std::string& lower) const {
            std::call_once(lowered_, [&] {
                for (const std::string& entry : entries) {
                    if (support::is_valid_utf8(entry)) by_lower_name_.emplace(support::lower_case_full(entry), entry);
                }
            });
            auto it = by_lower_name_.find(lower);
            if (it == by_lower_name_.end()) return std::nullopt;
            return it->second;
        }

    private:
        mutable std::once_flag lowered_;
        mutable std::unordered_map<std::string, std::string_view> by_lower_name_;
    };

    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const Listing>> folders;  // by host path

    std::shared_ptr<const Listing> find(const fs::path& dir) {
        std::lock_guard<std::mutex> g(mutex);
        auto it = folders.find(dir.native());
        return it == folders.end() ? nullptr : it->second;
    }

    std::shared_ptr<const Listing> list(const fs::path& dir) {
        auto listing = std::make_shared<Listing>();
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        listing->listed = !ec;
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            listing->entries.push_back(it->path().filename().string());
        }
        listing->names.insert(listing->entries.begin(), listing->entries.end());
        std::lock_guard<std::mutex> g(mutex);
        return folders.emplace(dir.native(), std::move(listing)).first->second;
    }
};

std::shared_ptr<DriveMap::Listings> DriveMap::no_listings_yet() { return std::make_shared<Listings>(); }

namespace {

// The name under which `name` is found in `dir`: itself, or the entry whose name differs from it
// only in case. None when neither is there: nothing below it can be either. The folder's listing
// answers both; a folder that cannot be listed is asked for the exact name alone.
std::optional<std::string> resolve_child(DriveMap::Listings& listings, const fs::path& dir, std::string_view name) {
    std::string exact(name);
    std::shared_ptr<const DriveMap::Listings::Listing> listing = listings.find(dir);
    if (!listing) listing = listings.list(dir);
    if (listing->names.count(exact)) return exact;
    if (!listing->listed) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(dir / exact, ec))) return exact;
    }
    // A name that is not UTF-8 has no other case to match.
    if (!support::is_valid_utf8(name)) return std::nullopt;
    if (auto entry = listing->with_lower_name(support::lower_case_full(name))) return std::string(*entry);
    return std::nullopt;
}

// `base` with `names` below it, each matched without regard to case where the exact name is
// missing. Past a name found neither way the rest is joined as given; `missing` tells.
fs::path resolve_below(DriveMap::Listings& listings, fs::path base, const std::vector<std::string_view>& names,
                       bool& missing) {
    missing = false;
    for (std::string_view name : names) {
        std::optional<std::string> child;
        if (!missing) child = resolve_child(listings, base, name);
        missing = !child;
        base /= child ? *child : std::string(name);
    }
    return base;
}

// True when `base`'s components are a prefix of `p`'s; `rest` gets the remaining ones.
bool under(const fs::path& base, const fs::path& p, std::vector<std::string>& rest) {
    auto b = base.begin();
    auto q = p.begin();
    for (; b != base.end(); ++b, ++q) {
        if (b->empty()) continue;  // a trailing separator of the base
        if (q == p.end() || *b != *q) return false;
    }
    rest.clear();
    for (; q != p.end(); ++q) {
        if (!q->empty()) rest.push_back(q->string());
    }
    return true;
}

}  // namespace

DriveMap::DriveMap(const WinePrefix& prefix) {
    if (prefix.root.empty()) return;
    std::error_code ec;
    const fs::path dosdevices = prefix.root / "dosdevices";
    if (fs::is_directory(dosdevices, ec)) {
        fs::directory_iterator it(dosdevices, ec);
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            std::error_code e2;
            if (name.size() == 2 && name[1] == ':' && is_drive_letter(name[0]) && fs::is_directory(it->path(), e2)) {
                add_drive(name[0], it->path());
            }
        }
        if (fs::is_directory(dosdevices / "unc", ec)) set_unc_root(dosdevices / "unc");
    } else if (fs::is_directory(prefix.root / "drive_c", ec)) {
        add_drive('c', prefix.root / "drive_c");
    }
}

void DriveMap::add_drive(char letter, fs::path folder) { drives_[ascii_lower_char(letter)] = std::move(folder); }

void DriveMap::set_unc_root(fs::path folder) { unc_root_ = std::move(folder); }

bool DriveMap::has_drive(char letter) const { return drives_.count(ascii_lower_char(letter)) > 0; }

std::optional<fs::path> DriveMap::to_host(std::string_view windows_path) const {
    auto host = host_path(windows_path);
    if (!host) return std::nullopt;
    return std::move(host->path);
}

std::optional<DriveMap::HostPath> DriveMap::host_path(std::string_view p) const {
    // A NUL would cut the host path short and name some other file.
    if (support::contains_nul(p)) return std::nullopt;
    std::string_view s = p;
    bool unc = false;
    if (support::starts_with(s, "\\\\?\\")) {
        s.remove_prefix(4);
        if (support::starts_with(s, "UNC\\")) {
            s.remove_prefix(4);
            unc = true;
        }
    } else if (s.size() >= 2 && is_windows_separator(s[0]) && is_windows_separator(s[1])) {
        s.remove_prefix(2);
        unc = true;
    }

    fs::path base;
    std::vector<std::string_view> kept;  // the names below `base`
    std::vector<std::string_view> rest;
    if (unc) {
        std::vector<std::string_view> parts = split_windows_path(s);
        if (parts.size() < 2 || unc_root_.empty()) return std::nullopt;
        for (int i = 0; i < 2; ++i) {
            if (parts[i] == "." || parts[i] == ".." || parts[i].find(':') != std::string_view::npos) return std::nullopt;
        }
        base = unc_root_;
        kept.assign(parts.begin(), parts.begin() + 2);  // ".." stays below the share
        rest.assign(parts.begin() + 2, parts.end());
    } else {
        if (s.size() < 2 || !is_drive_letter(s[0]) || s[1] != ':') return std::nullopt;
        if (s.size() > 2 && !is_windows_separator(s[2])) return std::nullopt;  // drive-relative
        auto it = drives_.find(ascii_lower_char(s[0]));
        if (it == drives_.end()) return std::nullopt;
        base = it->second;
        rest = split_windows_path(s.substr(2));
    }

    const std::size_t floor = kept.size();
    for (std::string_view c : rest) {
        if (c == ".") continue;
        if (c == "..") {
            if (kept.size() > floor) kept.pop_back();
            continue;
        }
        if (c.find(':') != std::string_view::npos) return std::nullopt;  // a stream name, not a file
        kept.push_back(c);
    }
    HostPath out;
    out.path = resolve_below(*listings_, std::move(base), kept, out.missing);
    return out;
}

ResolvedDrives DriveMap::resolved(bool skip_host_root) const {
    ResolvedDrives out;
    for (const auto& [letter, folder] : drives_) {
        std::error_code ec;
        fs::path base = fs::weakly_canonical(folder, ec);
        if (ec || (skip_host_root && base == base.root_path())) continue;
        out.drives_.emplace_back(std::move(base), std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":");
    }
    if (!unc_root_.empty()) {
        std::error_code ec;
        fs::path root = fs::weakly_canonical(unc_root_, ec);
        if (!ec) out.unc_root_ = std::move(root);
    }
    return out;
}

std::optional<std::string> DriveMap::to_windows(const fs::path& host_path) const {
    return resolved().to_windows(host_path);
}

std::optional<std::string> ResolvedDrives::to_windows(const fs::path& host_path) const {
    std::optional<std::string> best;
    std::size_t best_len = 0;
    std::vector<std::string> rest;
    for (const auto& [base, head] : drives_) {
        const std::size_t len = base.native().size();
        if (best && len <= best_len) continue;
        if (!under(base, host_path, rest)) continue;
        std::string w = head;
        for (const std::string& r : rest) w += "\\" + r;
        if (rest.empty()) w += "\\";
        best = std::move(w);
        best_len = len;
    }
    std::vector<std::string> parts;
    if (!unc_root_.empty() && under(unc_root_, host_path, parts) && parts.size() >= 2 &&
        unc_root_.native().size() > best_len) {
        std::string w = "\\\\" + parts[0] + "\\" + parts[1];
        for (std::size_t i = 2; i < parts.size(); ++i) w += "\\" + parts[i];
        best = std::move(w);
    }
    return best;
}

// A path with a name found missing on the way is not asked about again: a lookup that tries
// thousands of paths in one missing place costs no look at the disk for each.
bool DriveMap::is_file(std::string_view windows_path) const {
    auto host = host_path(windows_path);
    std::error_code ec;
    return host && !host->missing && fs::is_regular_file(host->path, ec);
}

bool DriveMap::is_dir(std::string_view windows_path) const {
    auto host = host_path(windows_path);
    std::error_code ec;
    return host && !host->missing && fs::is_directory(host->path, ec);
}

std::optional<std::string> DriveMap::read_file(std::string_view windows_path) const {
    auto host = host_path(windows_path);
    std::error_code ec;
    if (!host || host->missing || !fs::is_regular_file(host->path, ec)) return std::nullopt;
    std::ifstream in(host->path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(buf).str();
}

std::optional<std::string> DriveMap::canonicalize(std::string_view windows_path) const {
    auto host = to_host(windows_path);
    if (!host) return std::nullopt;
    std::error_code ec;
    fs::path canon = fs::canonical(*host, ec);
    if (ec) return std::nullopt;
    auto w = to_windows(canon);
    if (!w) return std::nullopt;
    if (support::starts_with(*w, "\\\\")) return "\\\\?\\UNC\\" + w->substr(2);
    return "\\\\?\\" + *w;
}

}  // namespace quillmar::platform
