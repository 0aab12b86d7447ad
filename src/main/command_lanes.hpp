#pragma once
// The threads the commands run on. The main thread only hands a call to its command's lane and
// goes back to the window; the lane reads the arguments, runs the body and replies.
//
//   run_on_lane(Lane::state, [call] { ... reply ... }, [call](const std::string& why) { ... });   // returns at once
//   if (!settle_lanes_for_exit(std::chrono::seconds(5))) ...   // a call is still running
//
// Each lane but `launches` and `artwork` is one thread that runs its calls one at a time, in the
// order they were dispatched, so calls of one lane also reply in that order. The commands that share state share a lane:
// the offline store, the token files, the startup preferences and the diagnostics records are
// all on `state`, the process snapshot on `processes`. A command that waits on the network or on
// another program, or on a disk that may hang (a file check), or works through much data, has a
// lane of its own, so it never holds up the cheap calls of the others (it holds up only later
// calls of its own lane).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace quillmar::main_app {

enum class Lane : std::uint8_t {
    caller,      // on the dispatching thread, to completion (tests' own tables)
    state,       // the offline store, tokens, startup preferences, diagnostics records
    files,       // file checks: a path on a stuck mount holds up only the checks after it
    processes,   // the process table and its snapshot
    stores,      // the store lookups: registry hives, library files, install folders
    programs,    // starting other programs: URLs and folders opened by their handler
    launches,    // game launches, each on a thread of its own: one may wait for the user to confirm
    artwork,     // art downloads, up to their own time-outs; three at once, as many as may download
    signin,      // the sign-in requests of the Steam start URL and the Epic code exchange
    windows,     // opening sign-in windows (their window work is handed to the main thread)
    export_zip,  // the diagnostics export; it starts once the state calls sent before it ran
};

// Gets the system's reason when a job's thread cannot be started; called once, from the
// dispatching thread or from the state lane (an export's second step).
using CannotRun = std::function<void(const std::string& reason)>;

// Runs `job` on `lane`'s thread, after the jobs dispatched to it before. When that thread cannot
// be started, `job` never runs (and never on the dispatching thread, the window's, which a waiting
// job would freeze): `cannot_run` is told why instead.
void run_on_lane(Lane lane, std::function<void()> job, CannotRun cannot_run);

// For the end of the run, once the main loop has stopped: waits, at most `grace`, for the calls
// of the lanes whose work would otherwise be cut short on disk (state, export, programs), queued
// ones included. True when no lane has a call left; false when one is still running (a download
// or a request waiting for its time-out, say): the process must then end without tearing down
// what that call still uses.
bool settle_lanes_for_exit(std::chrono::milliseconds grace);

}  // namespace quillmar::main_app
