#include "platform/serial_worker.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "support/panic.hpp"

namespace quillmar::platform {

struct SerialWorker::Shared {
    std::string name;
    std::size_t stack_bytes;
    std::size_t max_threads;
    std::mutex mu;
    std::condition_variable work;  // a job was posted, or the worker is going away
    std::condition_variable quiet; // the queue ran empty, or a thread ended
    std::deque<std::function<void()>> jobs;
    std::size_t running_jobs = 0;
    std::size_t threads_started = 0;
    bool stopping = false;

    bool idle_locked() const { return jobs.empty() && running_jobs == 0; }
    // A thread that waits for work would take the next job at once.
    bool thread_free_locked() const { return threads_started > running_jobs + jobs.size(); }
};

namespace {

using Shared = SerialWorker::Shared;

void run_guarded(std::function<void()>& job) {
    try {
        job();
    } catch (...) {
        support::report_escaped_exception(std::current_exception());
    }
}

// The thread holds the queue alive: the worker may be gone by the time it looks again.
void serve(const std::shared_ptr<Shared>& s) {
    std::unique_lock lock(s->mu);
    for (;;) {
        s->work.wait(lock, [&] { return s->stopping || !s->jobs.empty(); });
        if (s->jobs.empty()) {
            --s->threads_started;
            s->quiet.notify_all();
            return;
        }
        std::function<void()> job = std::move(s->jobs.front());
        s->jobs.pop_front();
        ++s->running_jobs;
        lock.unlock();
        run_guarded(job);
        job = nullptr;  // what it captured goes now, outside the lock
        lock.lock();
        --s->running_jobs;
        if (s->idle_locked()) s->quiet.notify_all();
    }
}

}  // namespace

SerialWorker::SerialWorker(std::string name, std::size_t stack_bytes, std::size_t threads)
    : shared_(std::make_shared<Shared>()) {
    shared_->name = std::move(name);
    shared_->stack_bytes = stack_bytes;
    shared_->max_threads = std::max<std::size_t>(threads, 1);
}

SerialWorker::~SerialWorker() {
    std::unique_lock lock(shared_->mu);
    shared_->stopping = true;
    shared_->work.notify_all();
    shared_->quiet.wait(lock, [&] { return shared_->threads_started == 0; });
}

Status SerialWorker::post(std::function<void()> job) {
    std::unique_lock lock(shared_->mu);
    if (shared_->threads_started < shared_->max_threads && !shared_->thread_free_locked()) {
        // Started under the lock: nobody can queue a job behind one that is then refused. With a
        // thread already there the job waits for it instead.
        Status started = start_thread(shared_->name, shared_->stack_bytes, [s = shared_] { serve(s); });
        if (started) {
            ++shared_->threads_started;
        } else if (shared_->threads_started == 0) {
            return started;
        }
    }
    shared_->jobs.push_back(std::move(job));
    shared_->work.notify_one();
    return ok_status();
}

bool SerialWorker::wait_idle(std::chrono::milliseconds limit) const {
    std::unique_lock lock(shared_->mu);
    return shared_->quiet.wait_for(lock, limit, [&] { return shared_->idle_locked(); });
}

bool SerialWorker::idle() const {
    std::lock_guard lock(shared_->mu);
    return shared_->idle_locked();
}

}  // namespace quillmar::platform
