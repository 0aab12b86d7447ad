// The registry stand-in: the .reg text hives of a Wine prefix (platform/linux/reg_text.hpp).
// Lines starting with ";" or "#" are comments or Wine's metadata; "#arch=win32" marks a 32-bit
// prefix, which has no separate 32-bit view.
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/linux/file_bytes.hpp"
#include "platform/linux/reg_text.hpp"
#include "platform/registry.hpp"
#include "support/contains_nul.hpp"
#include "support/text.hpp"

namespace quillmar::platform {

// The index holds where each key header is, by the hash of its lower-cased path: two words a
// key, however long its path and body, and built in one pass with no allocation of its own per
// key. Values are decoded only for the keys a lookup opens: a used prefix's system.reg holds a
// hundred thousand keys. A loaded hive is shared by every lookup until its file changes, so the
// decoding of a key is guarded.
struct RegistryHiveData {
    struct Header {
        std::size_t hash = 0;  // of the lower-cased path
        std::size_t line = 0;  // where the header line starts in the text
        auto operator<=>(const Header&) const = default;
    };
    FileBytes file;
    std::vector<Header> headers;  // sorted: by hash, then in the file's order
    bool win32_only = false;
    mutable std::mutex decode_mutex;
    mutable std::unordered_map<std::string, RegistryKey> decoded;  // the keys opened so far
};

namespace {

std::size_t path_hash(std::string_view lower) { return std::hash<std::string_view>()(lower); }

std::unique_ptr<RegistryHiveData> index_hive(FileBytes file) {
    auto hive = std::make_unique<RegistryHiveData>();
    hive->file = std::move(file);
    RegLines lines(hive->file.text());
    std::string_view line;
    std::string path;
    for (std::size_t start = 0; lines.next(line); start = lines.pos()) {
        if (line == "#arch=win32") hive->win32_only = true;
        if (!line.empty() && line[0] == '[' && reg_header_path(line, path)) {
            hive->headers.push_back({path_hash(path), start});
        }
    }
    std::sort(hive->headers.begin(), hive->headers.end());
    return hive;
}

// The lines below the header line at `header_line`, up to the next line that starts with "[", a
// header or not.
std::string_view body_after(std::string_view all, std::size_t header_line) {
    RegLines lines(all.substr(header_line));
    std::string_view line;
    lines.next(line);
    const std::size_t start = lines.pos();
    std::size_t end = start;
    while (lines.next(line) && (line.empty() || line[0] != '[')) end = lines.pos();
    return all.substr(header_line + start, end - start);
}

// The key at `path` (lower-cased) decoded from every header that names it, in the file's order;
// none when no header does.
std::optional<RegistryKey> decode_key(const RegistryHiveData& hive, const std::string& path) {
    const std::string_view all = hive.file.text();
    const std::size_t hash = path_hash(path);
    auto it = std::lower_bound(hive.headers.begin(), hive.headers.end(), RegistryHiveData::Header{hash, 0});
    std::optional<RegistryKey> key;
    std::string named;
    for (; it != hive.headers.end() && it->hash == hash; ++it) {
        std::string_view line;
        RegLines(all.substr(it->line)).next(line);
        if (!reg_header_path(line, named) || named != path) continue;
        if (!key) key.emplace();
        decode_reg_values(body_after(all, it->line), *key);
    }
    return key;
}

// A hive file is indexed once and reused while its size and modification time stay the same
// (and it is still the same file): a used prefix's system.reg is tens of megabytes, and every
// store lookup opens the registry anew.
struct HiveStamp {
    ino_t inode = 0;
    off_t size = -1;
    timespec mtime{};
    explicit HiveStamp(const struct stat& st) : inode(st.st_ino), size(st.st_size), mtime(st.st_mtim) {}
    HiveStamp() = default;
    bool operator==(const HiveStamp& o) const {
        return inode == o.inode && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

// One hive file's index. Its lock is held while the file is checked and, after a change, indexed
// again: lookups that meet the change at once wait for one index instead of each making its own.
struct CachedHive {
    std::mutex mutex;
    HiveStamp stamp;  // of the file as it was read, from the same open
    std::shared_ptr<const RegistryHiveData> hive;
};

std::shared_ptr<const RegistryHiveData> load_hive(const std::filesystem::path& path) {
    static const auto empty = std::shared_ptr<const RegistryHiveData>(index_hive(FileBytes()));
    if (path.empty()) return empty;

    static std::mutex mutex;
    static std::map<std::filesystem::path, std::unique_ptr<CachedHive>> cache;
    CachedHive* slot = nullptr;
    {
        std::lock_guard<std::mutex> g(mutex);
        std::unique_ptr<CachedHive>& entry = cache[path];
        if (!entry) entry = std::make_unique<CachedHive>();
        slot = entry.get();  // never removed: the pointer stays valid
    }
    std::shared_ptr<const RegistryHiveData> replaced;  // freed after the lock is let go
    std::lock_guard<std::mutex> g(slot->mutex);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return empty;
    if (slot->hive && slot->stamp == HiveStamp(st)) return slot->hive;
    std::optional<FileBytes> file = read_file_bytes(path);
    if (!file) return empty;
    replaced = std::move(slot->hive);
    slot->stamp = HiveStamp(file->status());
    slot->hive = index_hive(std::move(*file));
    return slot->hive;
}

}  // namespace

Registry::Registry() = default;
Registry::Registry(std::filesystem::path user_hive, std::filesystem::path machine_hive)
    : paths_{std::move(user_hive), std::move(machine_hive)} {}
Registry::~Registry() = default;
Registry::Registry(Registry&&) noexcept = default;
Registry& Registry::operator=(Registry&&) noexcept = default;

const RegistryHiveData& Registry::hive(RegistryHive which) const {
    const int i = which == RegistryHive::current_user ? 0 : 1;
    if (!loaded_[i]) loaded_[i] = load_hive(paths_[i]);
    return *loaded_[i];
}

const RegistryKey* Registry::open_key(RegistryHive which, std::string_view sub_key, RegistryView view) const {
    if (support::contains_nul(sub_key)) return nullptr;
    const RegistryHiveData& h = hive(which);
    std::string path = reg_lower_path(sub_key);
    // The 32-bit view of HKLM\Software is its Wow6432Node; a path that names Wow6432Node
    // itself is not redirected twice. A 32-bit prefix has one view only.
    if (which == RegistryHive::local_machine && view == RegistryView::wow64_32 && !h.win32_only &&
        (path == "software" || support::starts_with(path, "software\\")) &&
        !(path == "software\\wow6432node" || support::starts_with(path, "software\\wow6432node\\"))) {
        path.insert(8, "\\wow6432node");
    }
    std::lock_guard<std::mutex> g(h.decode_mutex);
    if (auto it = h.decoded.find(path); it != h.decoded.end()) return &it->second;
    std::optional<RegistryKey> key = decode_key(h, path);
    if (!key) return nullptr;
    return &h.decoded.emplace(std::move(path), std::move(*key)).first->second;
}

}  // namespace quillmar::platform
