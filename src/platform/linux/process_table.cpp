// The process list from /proc: the parent pid from stat, the executable from the exe link.
// A program on a drive of the active Wine prefix is named by its Windows path, as the store
// lookups name it; a Wine-hosted program runs from the Wine loader and is named by the
// Windows image path Wine gives it as the first word of its command line.
#include "platform/process_table.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

#include "platform/linux/exe_link.hpp"
#include "platform/linux/posix_fd.hpp"
#include "platform/wine_prefix.hpp"
#include "support/text.hpp"

namespace quillmar::platform {

namespace {

// Reads a small /proc file whole; none when it cannot be read (the process is gone).
std::optional<std::string> read_small_file(int dir_fd, const char* name) {
    UniqueFd fd(::openat(dir_fd, name, O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    Result<std::string> content = read_all(fd.get());
    if (!content) return std::nullopt;
    return std::move(*content);
}

std::optional<Pid> parse_pid(std::string_view s) {
    Pid v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
}

// The command name in stat may hold spaces and ")", so the fields start after the last ")".
// The parent pid is the second field after it (after the state letter).
struct StatParent {
    bool readable = false;     // the stat line could be parsed
    std::optional<Pid> parent;  // none for the first process and kernel threads
};

StatParent parent_from_stat(std::string_view stat) {
    std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return {};
    std::string_view rest = stat.substr(close + 1);
    std::size_t i = 0;
    auto skip_spaces = [&] { while (i < rest.size() && rest[i] == ' ') ++i; };
    skip_spaces();
    while (i < rest.size() && rest[i] != ' ') ++i;  // state
    skip_spaces();
    std::size_t start = i;
    while (i < rest.size() && rest[i] != ' ') ++i;
    std::optional<Pid> ppid = parse_pid(rest.substr(start, i - start));
    if (!ppid) return {};
    // Pid 0 is no process on Linux: the first process and kernel threads have no parent.
    if (*ppid == 0) return {true, std::nullopt};
    return {true, *ppid};
}

std::optional<std::string> exe_from_link(int dir_fd) {
    std::string buf(512, '\0');
    for (;;) {
        ssize_t n = ::readlinkat(dir_fd, "exe", buf.data(), buf.size());
        if (n < 0) return std::nullopt;  // kernel thread, another user's process, or gone
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            break;
        }
        if (buf.size() >= 65536) return std::nullopt;
        buf.resize(buf.size() * 2);
    }
    // A replaced or removed executable still names the file it was started from.
    buf = without_deleted_suffix(std::move(buf));
    if (buf.empty()) return std::nullopt;
    return support::utf8_lossy(buf);
}

// The drives of the active Wine prefix, read once for a whole refresh.
class WineNames {
public:
    WineNames() : drives_(active_wine_prefix()), resolved_(drives_.resolved(/*skip_host_root=*/true)) {}

    // The Windows name of the process's image, or its host path when it has none.
    std::string image_name(int dir_fd, std::string host_path) const {
        if (resolved_.empty()) return host_path;
        const std::filesystem::path host(host_path);
        if (is_wine_loader(host.filename().string())) {
            if (std::optional<std::string> image = first_argument(dir_fd)) {
                if (std::optional<std::string> w = windows_name(*image)) return *w;
            }
            return host_path;
        }
        return resolved_.to_windows(host).value_or(std::move(host_path));
    }

private:
    static bool is_wine_loader(std::string_view name) {
        return name == "wine" || name == "wine64" || name == "wine-preloader" || name == "wine64-preloader";
    }

    static std::optional<std::string> first_argument(int dir_fd) {
        std::optional<std::string> cmdline = read_small_file(dir_fd, "cmdline");
        if (!cmdline) return std::nullopt;
        std::string first = cmdline->substr(0, cmdline->find('\0'));
        if (first.empty()) return std::nullopt;
        return support::utf8_lossy(first);
    }

    // A drive path of this prefix as Wine gives it, or a host path on one of its drives.
    std::optional<std::string> windows_name(const std::string& image) const {
        const bool drive_path = image.size() > 3 && image[1] == ':' && (image[2] == '\\' || image[2] == '/');
        if (drive_path) return drives_.has_drive(image[0]) ? std::optional<std::string>(image) : std::nullopt;
        if (support::starts_with(image, "/")) return resolved_.to_windows(image);
        return std::nullopt;
    }

    DriveMap drives_;
    ResolvedDrives resolved_;
};

std::optional<ProcessInfo> read_process_dir(int proc_fd, Pid pid, const char* name, const WineNames& wine) {
    const UniqueFd dir(::openat(proc_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return std::nullopt;
    std::optional<std::string> stat = read_small_file(dir.get(), "stat");
    if (!stat) return std::nullopt;
    const StatParent parent = parent_from_stat(*stat);
    if (!parent.readable) return std::nullopt;
    std::optional<std::string> exe = exe_from_link(dir.get());
    if (exe) exe = wine.image_name(dir.get(), std::move(*exe));
    return ProcessInfo{pid, parent.parent, std::move(exe)};
}

// /proc/<tid> exists for every thread, though readdir lists only processes: a thread id is a
// process only when it is its own thread group.
bool is_thread_group_leader(int proc_fd, Pid pid, const char* name) {
    std::string path = std::string(name) + "/status";
    std::optional<std::string> status = read_small_file(proc_fd, path.c_str());
    if (!status) return false;
    std::size_t at = status->find("\nTgid:");
    if (at == std::string::npos) return false;
    std::size_t i = at + 6;
    while (i < status->size() && ((*status)[i] == ' ' || (*status)[i] == '\t')) ++i;
    std::size_t end = status->find('\n', i);
    std::optional<Pid> tgid = parse_pid(std::string_view(*status).substr(i, end == std::string::npos ? std::string::npos : end - i));
    return tgid && *tgid == pid;
}

UniqueFd open_proc() { return UniqueFd(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

}  // namespace

std::vector<ProcessInfo> list_system_processes() {
    std::vector<ProcessInfo> out;
    const UniqueFd proc = open_proc();
    if (!proc.valid()) return out;
    UniqueFd listing(::dup(proc.get()));
    if (!listing.valid()) return out;
    DIR* dir = ::fdopendir(listing.get());
    if (!dir) return out;
    listing.release();  // closedir closes it
    const WineNames wine;
    while (dirent* e = ::readdir(dir)) {
        std::optional<Pid> pid = parse_pid(e->d_name);
        if (!pid) continue;
        if (auto p = read_process_dir(proc.get(), *pid, e->d_name, wine)) out.push_back(std::move(*p));
    }
    ::closedir(dir);
    return out;
}

std::optional<ProcessInfo> read_system_process(Pid pid) {
    const UniqueFd proc = open_proc();
    if (!proc.valid()) return std::nullopt;
    std::string name = std::to_string(pid);
    if (!is_thread_group_leader(proc.get(), pid, name.c_str())) return std::nullopt;
    return read_process_dir(proc.get(), pid, name.c_str(), WineNames());
}

}  // namespace quillmar::platform
