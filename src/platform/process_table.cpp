#include "platform/process_table.hpp"

#include <mutex>

namespace quillmar::platform {

namespace {
std::mutex& source_mutex() {
    static std::mutex m;
    return m;
}
ProcessSource& active_source() {
    static ProcessSource s;
    return s;
}
ProcessSource current_source() {
    std::lock_guard<std::mutex> g(source_mutex());
    return active_source();
}
}  // namespace

void ProcessTable::refresh_all() {
    ProcessSource src = current_source();
    std::vector<ProcessInfo> all = src.list_all ? src.list_all() : list_system_processes();
    std::map<Pid, ProcessInfo> fresh;
    for (ProcessInfo& p : all) {
        Pid pid = p.pid;
        fresh.insert_or_assign(pid, std::move(p));
    }
    processes_ = std::move(fresh);
}

void ProcessTable::refresh_pids(std::span<const Pid> pids) {
    ProcessSource src = current_source();
    for (Pid pid : pids) {
        std::optional<ProcessInfo> p = src.read_one ? src.read_one(pid) : read_system_process(pid);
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

ScopedProcessSource::ScopedProcessSource(ProcessSource source) {
    std::lock_guard<std::mutex> g(source_mutex());
    previous_ = active_source();
    active_source() = std::move(source);
}

ScopedProcessSource::~ScopedProcessSource() {
    std::lock_guard<std::mutex> g(source_mutex());
    active_source() = std::move(previous_);
}

}  // namespace quillmar::platform
