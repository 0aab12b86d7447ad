#pragma once
// The system's process list: pid, parent pid and executable path of every process, refreshed
// whole or for a few pids. Each refresh drops the processes that no longer exist; a process that
// has exited is gone, also while its parent has not collected it yet.
//
//   platform::ProcessTable table;             // empty: nothing is read yet
//   table.refresh_all();
//   table.refresh_pids({4242});
//   if (const ProcessInfo* p = table.find(4242)) use(p->exe_path);
//
// Tests replace the system's list for a scope:
//   platform::ScopedProcessSource fake({.list_all = [&] { return procs; }, .read_one = ...});
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_identity.hpp"
#include "platform/scoped_backend.hpp"

namespace quillmar::platform {

using Pid = std::uint32_t;

struct ProcessInfo {
    Pid pid = 0;
    std::optional<Pid> parent_pid;        // none when the system reports no parent
    std::optional<std::string> exe_path;  // UTF-8 (lossy); none when it cannot be read
    // The file `exe_path` names, whatever path reaches it; none when unknown.
    std::optional<FileIdentity> exe_file;
};

// Where a table reads processes from. An empty member means the real system.
struct ProcessSource {
    std::function<std::vector<ProcessInfo>()> list_all;
    // The process with exactly this pid (a thread id is not a process), or none.
    std::function<std::optional<ProcessInfo>(Pid)> read_one;
};

// The real system's list (/proc on Linux); processes that vanish while read are left out.
std::vector<ProcessInfo> list_system_processes();
std::optional<ProcessInfo> read_system_process(Pid pid);

class ProcessTable {
public:
    // Replaces the table with every process that exists now.
    void refresh_all();
    // Re-reads exactly these pids: adds those that now exist, drops those that no longer do.
    void refresh_pids(std::span<const Pid> pids);

    const ProcessInfo* find(Pid pid) const;
    // Ascending pid order.
    const std::map<Pid, ProcessInfo>& processes() const { return processes_; }
    std::size_t size() const { return processes_.size(); }

private:
    std::map<Pid, ProcessInfo> processes_;
};

// Installs a source for every table for the lifetime of the object (tests only).
using ScopedProcessSource = ScopedBackend<ProcessSource>;

}  // namespace quillmar::platform
