#include "main/command_lanes.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>

#include "game_art_cache/artwork_download.hpp"
#include "platform/serial_worker.hpp"
#include "platform/thread.hpp"

namespace quillmar::main_app {

namespace {

struct LaneSpec {
    Lane lane;
    const char* thread_name;
    bool finish_at_exit;  // its calls write what must not be cut short
    std::size_t threads = 1;
};

constexpr LaneSpec kLanes[] = {
    {Lane::state, "qm-cmd-state", true},
    {Lane::files, "qm-cmd-files", false},
    {Lane::processes, "qm-cmd-process", false},
    {Lane::stores, "qm-cmd-stores", false},
    {Lane::programs, "qm-cmd-programs", true},
    // As many as may download at once: a host that never answers holds one of them.
    {Lane::artwork, "qm-cmd-artwork", false, game_art_cache::kArtworkMaxParallelDownloads},
    {Lane::signin, "qm-cmd-signin", false},
    {Lane::windows, "qm-cmd-windows", false},
    {Lane::export_zip, "qm-cmd-export", true},
};

// Made once and never destroyed: a call still running when the process ends must not find its
// lane torn down under it.
platform::SerialWorker& worker(Lane lane) {
    static const std::array<platform::SerialWorker*, std::size(kLanes)> workers = [] {
        std::array<platform::SerialWorker*, std::size(kLanes)> out{};
        for (std::size_t i = 0; i < std::size(kLanes); ++i) {
            out[i] = new platform::SerialWorker(kLanes[i].thread_name, platform::kThreadStackBytes, kLanes[i].threads);
        }
        return out;
    }();
    for (std::size_t i = 0; i < std::size(kLanes); ++i) {
        if (kLanes[i].lane == lane) return *workers[i];
    }
    return *workers[0];
}

// The launches on threads of their own that have not ended yet.
std::atomic<int> launches_running{0};

// Each launch runs on a thread of its own: one that waits for the user's answer in the shell's
// dialog holds up no other call, and the dialog itself refuses a second question meanwhile.
void run_launch(std::function<void()> job, const CannotRun& cannot_run) {
    struct Running {
        Running() { ++launches_running; }
        ~Running() { --launches_running; }
    };
    auto owned = std::make_shared<std::function<void()>>(std::move(job));
    auto body = [owned] {
        Running running;
        (*owned)();
    };
    if (Status started = platform::start_thread("qm-cmd-launch", platform::kThreadStackBytes, body); !started) {
        cannot_run(started.error());
    }
}

void post_to(Lane lane, std::function<void()> job, const CannotRun& cannot_run) {
    if (Status posted = worker(lane).post(std::move(job)); !posted) cannot_run(posted.error());
}

}  // namespace

void run_on_lane(Lane lane, std::function<void()> job, CannotRun cannot_run) {
    switch (lane) {
        case Lane::caller:
            job();
            return;
        case Lane::export_zip:
            // The export packs the records that the state calls before it write (the page's own
            // diag_log calls are not awaited): it takes its turn there, then moves to its lane.
            post_to(
                Lane::state,
                [job = std::move(job), cannot_run]() mutable { post_to(Lane::export_zip, std::move(job), cannot_run); },
                cannot_run);
            return;
        case Lane::launches:
            run_launch(std::move(job), cannot_run);
            return;
        default:
            post_to(lane, std::move(job), cannot_run);
    }
}

bool settle_lanes_for_exit(std::chrono::milliseconds grace) {
    const auto until = std::chrono::steady_clock::now() + grace;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::max(until - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration::zero()));
    };
    // The state lane first: it may still hand an export over.
    for (const LaneSpec& spec : kLanes) {
        if (spec.finish_at_exit) (void)worker(spec.lane).wait_idle(left());
    }
    // Launches are not waited for: one may be waiting for an answer the closed window never gives.
    for (const LaneSpec& spec : kLanes) {
        if (!worker(spec.lane).idle()) return false;
    }
    return launches_running.load() == 0;
}

}  // namespace quillmar::main_app
