#pragma once
// A thread of its own that runs the jobs posted to it one at a time, in the order they were
// posted. The thread starts with the first job and then waits for more. Given more threads, it
// starts the jobs in the order they were posted, up to that many at once (each further thread
// starts when a job finds every started one busy), and they may end in any order.
//
//   platform::SerialWorker worker("qm-cmd-state");
//   QM_TRY(worker.post([] { ... }));               // returns at once
//   worker.wait_idle(std::chrono::seconds(2));     // true once every posted job has ended
//   platform::SerialWorker three("qm-cmd-artwork", platform::kThreadStackBytes, 3);
//
// A job that throws is reported as a panic of the worker's thread, and the next job runs. When
// no thread is there and none can be started, post fails with the system's text and the job does
// not run: the poster (often the main thread) must not do the work, or wait for it, in the worker's place. A
// later post tries again. Destroying the worker waits for the jobs already posted; a worker that
// must never wait for them at exit is made once and never destroyed.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/thread.hpp"

namespace quillmar::platform {

class SerialWorker {
public:
    explicit SerialWorker(std::string name, std::size_t stack_bytes = kThreadStackBytes, std::size_t threads = 1);
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    Status post(std::function<void()> job);
    // Waits until no job is queued or running, at most `limit`; true when that came.
    bool wait_idle(std::chrono::milliseconds limit) const;
    bool idle() const;

    struct Shared;  // the queue, shared with the thread

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace quillmar::platform
