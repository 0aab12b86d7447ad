/*
 * Process lookups and steady-clock reads are answered from plain members that a test edits. The
 * callbacks given to the scoped overrides read those members at call time, so an edit shows on the
 * next call. Process lookups also leave a trace, which tells a full listing from a single read.
 */
#pragma once
// A process list of the test's own, installed for every ProcessTable while it lives, and a
// monotonic clock that only the test moves.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/process_table.hpp"

namespace quillmar::testing {

class FakeProcesses {
public:
    FakeProcesses()
        : scope_({.list_all =
                      [this] {
                          ++full_reads;
                          std::vector<platform::ProcessInfo> out;
                          for (const auto& [pid, p] : procs) out.push_back(p);
                          return out;
                      },
                  .read_one =
                      [this](platform::Pid pid) -> std::optional<platform::ProcessInfo> {
                          // Noted before the lookup, so misses and repeated pids are recorded too,
                          // in call order.
                          single_reads.push_back(pid);
                          auto it = procs.find(pid);
                          if (it == procs.end()) return std::nullopt;
                          return it->second;
                      }}) {}

    void add(platform::Pid pid, std::optional<platform::Pid> parent, std::optional<std::string> exe,
             std::optional<platform::FileIdentity> file = std::nullopt) {
        // A pid already present is replaced whole: adding 7 twice leaves one entry, with the
        // second call's parent, exe and file.
        procs[pid] = platform::ProcessInfo{pid, parent, std::move(exe), file};
    }
    void remove(platform::Pid pid) { procs.erase(pid); }

    std::map<platform::Pid, platform::ProcessInfo> procs;
    int full_reads = 0;
    std::vector<platform::Pid> single_reads;

private:
    // Declared last, so it is built after the members its callbacks use and destroyed before them.
    // The callbacks hold this, so the object must stay at its address.
    platform::ScopedProcessSource scope_;
};

class FakeSteadyClock {
public:
    // Starting 1000 hours in leaves room to subtract long durations without going below the
    // clock's zero.
    platform::SteadyTime now = platform::SteadyTime{} + std::chrono::hours(1000);
    void advance(std::chrono::nanoseconds d) { now += d; }

private:
    platform::ScopedClock scope_{{.system_now = {}, .steady_now = [this] { return now; }}};
};

}  // namespace quillmar::testing
