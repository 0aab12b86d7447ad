#include "play_session_watch/play_session_check.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <unordered_map>

#include "platform/launch_group.hpp"
#include "support/normalize_exe_path.hpp"
#include "support/text.hpp"

namespace quillmar::play_session_watch {

using support::normalize_exe_path;

namespace {

constexpr std::array<std::string_view, 4> kRiotClientExes = {
    "riotclient.exe", "riotclientux.exe", "riotclientservices.exe", "riotclientcrashhandler.exe"};
constexpr std::array<std::string_view, 3> kRiotGameExes = {
    "valorant-win64-shipping.exe", "league of legends.exe", "leagueclient.exe"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Programs that run around a game rather than being it: shells, script interpreters and
// console hosts (by file name, on either system), and everything in the system's own program
// folders. A game started through a script has one of them in its tree; since other processes
// run the same programs, their paths would keep every such session running for ever.
constexpr std::array<std::string_view, 34> kSystemProgramNames = {
    // Linux
    "sh", "dash", "bash", "zsh", "ksh", "mksh", "csh", "tcsh", "fish", "busybox", "env", "python", "perl", "ruby",
    "node", "lua",
    // Windows
    "cmd.exe", "conhost.exe", "openconsole.exe", "windowsterminal.exe", "powershell.exe", "powershell_ise.exe",
    "pwsh.exe", "wscript.exe", "cscript.exe", "mshta.exe", "bash.exe", "wsl.exe", "py.exe", "pyw.exe", "python.exe",
    "pythonw.exe", "node.exe", "wineconsole.exe"};
constexpr std::array<std::string_view, 11> kSystemProgramFolders = {
    "\\usr\\bin\\", "\\bin\\", "\\usr\\sbin\\", "\\sbin\\", "\\usr\\lib\\", "\\usr\\lib32\\",
    "\\usr\\lib64\\", "\\usr\\libexec\\", "\\lib\\", "\\lib32\\", "\\lib64\\"};

// The file name of an already normalised path.
std::string_view file_name_of_normalised(std::string_view n) {
    std::size_t slash = n.rfind('\\');
    return slash == std::string_view::npos ? n : n.substr(slash + 1);
}

// "python3.12" and "pwsh7.exe" are the programs of their names without the version.
std::string without_version(std::string_view name) {
    const bool exe = support::ends_with(name, ".exe");
    if (exe) name.remove_suffix(4);
    while (!name.empty() && ((name.back() >= '0' && name.back() <= '9') || name.back() == '.')) name.remove_suffix(1);
    return std::string(name) + (exe ? ".exe" : "");
}

// `n` is normalised. Windows' own folder is "<drive>:\windows\" on whichever drive it lives.
bool is_system_program(std::string_view n) {
    if (one_of(kSystemProgramNames, without_version(file_name_of_normalised(n)))) return true;
    if (n.size() > 11 && n[1] == ':' && n.substr(2, 9) == "\\windows\\") return true;
    for (std::string_view folder : kSystemProgramFolders) {
        if (support::starts_with(n, folder)) return true;
    }
    return false;
}

// Insertion-ordered set of texts (the reply lists paths in the order they were found).
struct OrderedTextSet {
    std::vector<std::string> items;
    std::unordered_set<std::string> seen;
    void add(std::string s) {
        if (seen.insert(s).second) items.push_back(std::move(s));
    }
};

}  // namespace

OrderedJson to_json(const PlaySessionStatus& status) {
    OrderedJson j = OrderedJson::object();
    j["running"] = status.running;
    j["treeExePaths"] = status.tree_exe_paths;
    j["treePids"] = status.tree_pids;
    return j;
}

std::optional<std::string> exe_file_name(std::string_view path) {
    std::string n = normalize_exe_path(path);
    std::string_view name = file_name_of_normalised(n);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

std::optional<std::string> riot_games_root(std::string_view path) {
    std::string n = normalize_exe_path(path);
    std::size_t at = n.find("\\riot games\\");
    std::size_t len = 12;
    if (at == std::string::npos) {
        at = n.find("\\riot games");
        len = 11;
    }
    if (at == std::string::npos) return std::nullopt;
    std::string root = n.substr(0, at + len);
    if (!support::ends_with(root, "\\")) root += '\\';
    return root;
}

bool is_riot_client_process(std::string_view path) {
    std::optional<std::string> name = exe_file_name(path);
    return name && one_of(kRiotClientExes, *name);
}

PlaySessionStatus evaluate_play_session(const process_snapshot::ProcessSnapshotCache& snapshot,
                                        const PlaySessionRequest& request, std::span<const platform::Pid> group) {
    const platform::ProcessTable& table = snapshot.process_table;
    const std::unordered_set<std::string>& exe_paths = snapshot.exe_paths;
    const process_snapshot::ExePathKeys& keys = snapshot.path_keys;
    std::unordered_set<std::string> candidates;
    for (const std::string& p : request.known_exe_paths) {
        std::string n = keys.key(p);
        if (!n.empty()) candidates.insert(std::move(n));
    }

    // Seeds: the root first, then the known pids, then the launch's group, each once.
    std::vector<platform::Pid> seeds;
    {
        std::unordered_set<platform::Pid> seen;
        if (seen.insert(request.root_pid).second) seeds.push_back(request.root_pid);
        for (std::uint32_t pid : request.known_pids) {
            if (seen.insert(pid).second) seeds.push_back(pid);
        }
        for (platform::Pid pid : group) {
            if (seen.insert(pid).second) seeds.push_back(pid);
        }
    }

    std::unordered_map<platform::Pid, std::vector<platform::Pid>> children;
    for (const auto& [pid, info] : table.processes()) {
        if (info.parent_pid) children[*info.parent_pid].push_back(pid);
    }

    // Breadth first; the visited set stops a cycle of parent links (pids get reused).
    PlaySessionStatus status;
    OrderedTextSet tree_paths;
    bool alive = false;
    std::deque<platform::Pid> queue(seeds.begin(), seeds.end());
    std::unordered_set<platform::Pid> visited;
    while (!queue.empty()) {
        platform::Pid pid = queue.front();
        queue.pop_front();
        if (!visited.insert(pid).second) continue;
        const platform::ProcessInfo* info = table.find(pid);
        if (!info) continue;  // a gone process hides its children from the walk
        status.tree_pids.push_back(pid);
        alive = true;
        // A shell or host still counts as the game being alive; it is no executable to watch.
        if (info->exe_path) {
            std::string n = keys.key(*info->exe_path);
            if (!n.empty() && !is_system_program(n)) tree_paths.add(std::move(n));
        }
        if (auto it = children.find(pid); it != children.end()) {
            queue.insert(queue.end(), it->second.begin(), it->second.end());
        }
    }
    for (const std::string& p : tree_paths.items) candidates.insert(p);
    status.tree_exe_paths = std::move(tree_paths.items);

    std::optional<std::string> watched;
    bool riot_mode = false;
    std::optional<std::string> riot_root;
    if (request.watch_path) {
        std::string w = keys.key(*request.watch_path);
        if (!w.empty()) {
            watched = w;
            candidates.insert(w);
            riot_root = riot_games_root(*request.watch_path);
            if (riot_root) riot_root = keys.fold(std::move(*riot_root));
            riot_mode = riot_root && one_of(kRiotClientExes, file_name_of_normalised(w));
            if (!riot_mode && exe_paths.contains(w)) alive = true;
        }
    }

    auto counts = [&](const std::string& c) {
        return !(riot_mode && (c == *watched || one_of(kRiotClientExes, file_name_of_normalised(c))));
    };
    bool path_match = false;
    for (const std::string& c : candidates) {
        if (counts(c) && exe_paths.contains(c)) {
            path_match = true;
            break;
        }
    }
    // A path of the request may reach a running program's file by another name: a linked
    // folder, another drive. Looked up only now, each once, as it reads the disk.
    if (!path_match) {
        std::vector<const std::string*> named;
        if (watched) named.push_back(&*request.watch_path);
        for (const std::string& p : request.known_exe_paths) named.push_back(&p);
        std::unordered_set<std::string> asked;
        for (const std::string* p : named) {
            std::string n = keys.key(*p);
            if (n.empty() || !counts(n) || !asked.insert(n).second) continue;
            if (process_snapshot::runs_named_file(snapshot, *p)) {
                path_match = true;
                break;
            }
        }
    }

    bool riot_game = false;
    if (riot_root) {
        std::string root = support::trimmed(*riot_root);
        if (!root.empty()) {
            if (!support::ends_with(root, "\\")) root += '\\';
            for (const std::string& e : exe_paths) {
                if (support::starts_with(e, root) && one_of(kRiotGameExes, file_name_of_normalised(e))) {
                    riot_game = true;
                    break;
                }
            }
        }
    }

    status.running = path_match || riot_game || (alive && !riot_mode);
    return status;
}

PlaySessionStatus run_play_session_check(process_snapshot::ProcessSnapshotCache& cache,
                                         const std::vector<platform::Pid>& refresh_pids,
                                         const PlaySessionRequest& request, std::span<const platform::Pid> group) {
    // A lock poisoned by an earlier panic is taken over.
    auto guard = cache.lock.lock();
    if (!process_snapshot::refresh_if_stale(cache)) {
        cache.process_table.refresh_pids(refresh_pids);
        for (platform::Pid pid : refresh_pids) {
            if (const platform::ProcessInfo* info = cache.process_table.find(pid)) {
                process_snapshot::add_running_executable(cache, *info);
            }
        }
    }
    return evaluate_play_session(cache, request, group);
}

PlaySessionStatus check_local_play_session(process_snapshot::ProcessSnapshotCache& cache,
                                           const PlaySessionRequest& request) {
    // Only this run's launches are known by their launched pid; after a restart of the shell
    // the page passes back the pid that stands for the group, found by an earlier answer.
    std::vector<platform::Pid> group;
    if (std::optional<platform::Pid> g = platform::launch_group_of(request.root_pid)) {
        group = platform::launch_group_processes(*g);
    }
    std::vector<platform::Pid> refresh;
    refresh.reserve(request.known_pids.size() + group.size() + 1);
    refresh.push_back(request.root_pid);
    refresh.insert(refresh.end(), request.known_pids.begin(), request.known_pids.end());
    refresh.insert(refresh.end(), group.begin(), group.end());
    return run_play_session_check(cache, refresh, request, group);
}

}  // namespace quillmar::play_session_watch
