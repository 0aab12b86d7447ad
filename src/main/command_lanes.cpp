#include "main/command_lanes.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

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

// The row of a lane that runs on a thread of its own; the table's size for one without a row.
constexpr std::size_t row_of(Lane lane) {
    for (std::size_t i = 0; i < std::size(kLanes); ++i) {
        if (kLanes[i].lane == lane) return i;
    }
    return std::size(kLanes);
}

enum class Runs { without_a_row, on_its_thread, not_a_lane };

// How a lane's calls run. It names every lane and has no default: a lane added to the enum and
// not here does not build.
constexpr Runs runs(Lane lane) {
    switch (lane) {
        case Lane::caller:    // on the dispatching thread
        case Lane::launches:  // on a thread for each call
            return Runs::without_a_row;
        case Lane::state: case Lane::files: case Lane::processes: case Lane::stores: case Lane::programs:
        case Lane::artwork: case Lane::signin: case Lane::windows: case Lane::export_zip:
            return Runs::on_its_thread;
    }
    return Runs::not_a_lane;
}

// Every lane that runs on a thread of its own has exactly one row, checked over every value the
// enum can hold.
constexpr bool thread_lanes_have_one_row() {
    using Value = std::underlying_type_t<Lane>;
    for (unsigned v = 0; v <= std::numeric_limits<Value>::max(); ++v) {
        const Lane lane = static_cast<Lane>(v);
        if ((runs(lane) == Runs::on_its_thread) != (row_of(lane) < std::size(kLanes))) return false;
    }
    for (std::size_t i = 0; i < std::size(kLanes); ++i) {
        if (row_of(kLanes[i].lane) != i) return false;
    }
    return true;
}
static_assert(thread_lanes_have_one_row(), "each lane that runs on a thread of its own needs one row in kLanes");

// Made once and never destroyed: a call still running when the process ends must not find its
// lane torn down under it.
platform::SerialWorker& worker_at(std::size_t row) {
    static const std::array<platform::SerialWorker*, std::size(kLanes)> workers = [] {
        std::array<platform::SerialWorker*, std::size(kLanes)> out{};
        for (std::size_t i = 0; i < std::size(kLanes); ++i) {
            out[i] = new platform::SerialWorker(kLanes[i].thread_name, platform::kThreadStackBytes, kLanes[i].threads);
        }
        return out;
    }();
    return *workers[row];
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
    const std::size_t row = row_of(lane);
    // Only a value cast from a number that names no lane has no row (the table is checked above).
    if (row == std::size(kLanes)) return cannot_run("no lane " + std::to_string(static_cast<unsigned>(lane)));
    if (Status posted = worker_at(row).post(std::move(job)); !posted) cannot_run(posted.error());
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
    for (std::size_t i = 0; i < std::size(kLanes); ++i) {
        if (kLanes[i].finish_at_exit) (void)worker_at(i).wait_idle(left());
    }
    // Launches are not waited for: one may be waiting for an answer the closed window never gives.
    for (std::size_t i = 0; i < std::size(kLanes); ++i) {
        if (!worker_at(i).idle()) return false;
    }
    return launches_running.load() == 0;
}

}  // namespace quillmar::main_app
