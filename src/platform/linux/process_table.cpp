// The process list from /proc: the parent pid from stat, the executable from the exe link.
// A program on a drive of the active Wine prefix is named by its Windows path, as the store
// lookups name it; a Wine-hosted program runs from the Wine loader and is named by the path of
// its image that Wine gives as the first word of its command line. Each process also gives the
// identity of the file it runs from, so that a path reaching that file through links is seen.
#include "platform/process_table.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "platform/linux/exe_link.hpp"
#include "platform/linux/pid_text.hpp"
#include "platform/file_identity.hpp"
#include "platform/launch_group.hpp"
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

// The command name in stat may hold spaces and ")", so the fields start after the last ")": the
// state letter, the parent pid, and (the 18th) the number of threads.
struct StatFields {
    bool readable = false;      // the stat line could be parsed
    bool ended = false;         // the process has exited and only waits to be collected
    std::optional<Pid> parent;  // none for the first process and kernel threads
};

StatFields fields_from_stat(std::string_view stat) {
    std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return {};
    std::string_view rest = stat.substr(close + 1);
    std::size_t i = 0;
    auto next = [&] {
        while (i < rest.size() && rest[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < rest.size() && rest[i] != ' ') ++i;
        return rest.substr(start, i - start);
    };
    const std::string_view state = next();
    std::optional<Pid> ppid = parse_pid(next());
    if (!ppid || state.empty()) return {};
    std::string_view threads;
    for (int field = 5; field <= 20; ++field) threads = next();
    // A zombie whose other threads still run is a running process whose first thread ended.
    const bool ended = (state[0] == 'Z' || state[0] == 'X') && parse_pid(threads).value_or(0) <= 1;
    // Pid 0 is no process on Linux: the first process and kernel threads have no parent.
    return {true, ended, *ppid == 0 ? std::nullopt : std::optional<Pid>(*ppid)};
}

// The target of a /proc link of the process ("exe", "cwd"); none when it cannot be read.
std::optional<std::string> link_target(int dir_fd, const char* link) {
    std::string buf(512, '\0');
    for (;;) {
        ssize_t n = ::readlinkat(dir_fd, link, buf.data(), buf.size());
        if (n < 0) return std::nullopt;  // kernel thread, another user's process, or gone
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            return buf;
        }
        if (buf.size() >= 65536) return std::nullopt;
        buf.resize(buf.size() * 2);
    }
}

std::optional<std::string> exe_from_link(int dir_fd) {
    std::optional<std::string> target = link_target(dir_fd, "exe");
    if (!target) return std::nullopt;
    // A replaced or removed executable still names the file it was started from.
    std::string path = without_deleted_suffix(std::move(*target));
    if (path.empty()) return std::nullopt;
    return support::utf8_lossy(path);
}

// The file a process runs from: the exe link's target, even once that file has been replaced.
std::optional<FileIdentity> exe_file_at(int dir_fd) {
    struct stat st {};
    if (::fstatat(dir_fd, "exe", &st, 0) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

struct ProgramName {
    std::string path;
    std::optional<FileIdentity> file;
};

// The drives of the active Wine prefix, read once for a whole refresh.
class WineNames {
public:
    WineNames() : drives_(active_wine_prefix()), resolved_(drives_.resolved(/*skip_host_root=*/true)) {}

    // The Windows name of the process's image, or its host path when it has none.
    ProgramName program(int dir_fd, std::string host_path) const {
        const std::filesystem::path host(host_path);
        if (is_wine_loader(host.filename().string())) {
            if (std::optional<ProgramName> image = wine_image(dir_fd)) return std::move(*image);
        } else if (!resolved_.empty()) {
            if (std::optional<std::string> w = resolved_.to_windows(host)) host_path = std::move(*w);
        }
        return {std::move(host_path), exe_file_at(dir_fd)};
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

    // The program a Wine loader runs, as the first word of its command line names it: a drive
    // path of this prefix as Wine gives it, or the host path it was started by (`wine
    // /mnt/games/x/game.exe`; a relative one from the process's folder).
    std::optional<ProgramName> wine_image(int dir_fd) const {
        std::optional<std::string> image = first_argument(dir_fd);
        if (!image) return std::nullopt;
        const std::string& i = *image;
        if (i.size() > 3 && i[1] == ':' && (i[2] == '\\' || i[2] == '/')) {
            if (!drives_.has_drive(i[0])) return std::nullopt;
            std::optional<std::filesystem::path> host = drives_.to_host(i);
            return ProgramName{i, host ? file_identity(*host) : std::nullopt};
        }
        std::filesystem::path host(i);
        if (host.is_relative()) {
            // Wine reads a relative name as a Windows one.
            std::string relative = i;
            std::replace(relative.begin(), relative.end(), '\\', '/');
            std::optional<std::string> folder = link_target(dir_fd, "cwd");
            if (!folder) return std::nullopt;
            host = std::filesystem::path(*folder) / relative;
        }
        host = host.lexically_normal();
        return ProgramName{resolved_.to_windows(host).value_or(support::utf8_lossy(host.string())),
                           file_identity(host)};
    }

    DriveMap drives_;
    ResolvedDrives resolved_;
};

std::optional<ProcessInfo> read_process_dir(int proc_fd, Pid pid, const char* name, const WineNames& wine) {
    const UniqueFd dir(::openat(proc_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return std::nullopt;
    std::optional<std::string> stat = read_small_file(dir.get(), "stat");
    if (!stat) return std::nullopt;
    const StatFields fields = fields_from_stat(*stat);
    // An ended process can run nothing more, however long its parent takes to collect it: as
    // on Windows, it is no longer in the list.
    if (!fields.readable || fields.ended) return std::nullopt;
    ProcessInfo info{pid, fields.parent, std::nullopt, std::nullopt};
    std::optional<std::string> exe = exe_from_link(dir.get());
    // A launch group's keeper is in every group: its path would match every other launch.
    if (exe && std::filesystem::path(*exe).filename() == kLaunchKeeperName) exe.reset();
    if (exe) {
        ProgramName program = wine.program(dir.get(), std::move(*exe));
        info.exe_path = std::move(program.path);
        info.exe_file = program.file;
    }
    return info;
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
