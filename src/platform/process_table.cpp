/*
 * Keeps processes by pid, read from an installed source or, where that lacks a function, from the
 * real system.
 */
#include "platform/process_table.hpp"

namespace quillmar::platform {

void ProcessTable::refresh_all() {
    ProcessSource src = ScopedProcessSource::installed();
    std::vector<ProcessInfo> all = src.list_all ? src.list_all() : list_system_processes();
    // Filled aside, so a source that throws leaves the old table intact; for a repeated pid the
    // last entry wins.
    std::map<Pid, ProcessInfo> fresh;
    for (ProcessInfo& p : all) {
        Pid pid = p.pid;
        fresh.insert_or_assign(pid, std::move(p));
    }
    processes_ = std::move(fresh);
}

void ProcessTable::refresh_pids(std::span<const Pid> pids) {
    ProcessSource src = ScopedProcessSource::installed();
    for (Pid pid : pids) {
        std::optional<ProcessInfo> p = src.read_one ? src.read_one(pid) : read_system_process(pid);
        // An answer for another pid counts as none, so the entry is dropped.
        if (p && p->pid == pid) {
            processes_.insert_or_assign(pid, std::move(*p));
        } else {
            processes_.erase(pid);
        }
    }
}

const ProcessInfo* ProcessTable::find(Pid pid) const {
    auto it = processes_.find(pid);
    return it == processes_.end() ? nullptr : &it->second;
}

}  // namespace quillmar::platform
