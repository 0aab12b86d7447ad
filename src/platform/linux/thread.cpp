/*
 * Runs a callable on a new POSIX thread with a chosen stack size, either detached or joined before
 * the call returns. Both ways share one start routine and one thread body, and differ in who owns
 * the Start: a detached thread takes over a heap object, while a joined one borrows the caller's
 * stack. A failed start comes back as error text.
 */
#include "platform/thread.hpp"

#include <pthread.h>

#include <exception>
#include <memory>

#include "support/os_error.hpp"
#include "support/panic.hpp"

namespace quillmar::platform {

namespace {

struct Start {
    std::string name;
    std::function<void()> body;
};

// The body of every thread: named for the system's tools and for panic reports.
void run_named(const std::string& name, const std::function<void()>& body) {
    pthread_setname_np(pthread_self(), name.c_str());
    support::name_this_thread(name);
    // An exception leaving the thread's entry function would reach std::terminate, so it is handed
    // to the reporter here.
    try {
        body();
    } catch (...) {
        support::report_escaped_exception(std::current_exception());
    }
}

void* detached_main(void* arg) {
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    run_named(start->name, start->body);
    return nullptr;
}

void* waited_main(void* arg) {
    const Start& start = *static_cast<const Start*>(arg);
    run_named(start.name, start.body);
    return nullptr;
}

// Starts the thread on `start`, detached or to be joined; the error is the system's number.
int start_posix_thread(std::size_t stack_bytes, bool detached, void* (*main)(void*), Start* start,
                       pthread_t& thread) {
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) return rc;
    rc = pthread_attr_setstacksize(&attr, stack_bytes);
    // After a failed step the later ones are skipped, but the attributes are still destroyed
    // below.
    if (rc == 0 && detached) rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (rc == 0) rc = pthread_create(&thread, &attr, main, start);
    pthread_attr_destroy(&attr);
    return rc;
}

}  // namespace

Status start_thread(const std::string& name, std::size_t stack_bytes, std::function<void()> body) {
    if (ThreadStarter starter = ScopedThreadStarter::installed()) return starter(name, stack_bytes, std::move(body));
    // Linux refuses thread names over 15 bytes, so "background-indexer" becomes "background-inde".
    auto start = std::make_unique<Start>(Start{name.substr(0, 15), std::move(body)});
    pthread_t thread;
    // The unique_ptr stays the owner until the start has succeeded, so a failure frees Start here.
    if (int rc = start_posix_thread(stack_bytes, true, detached_main, start.get(), thread);
        rc != 0) {
        return err(support::os_error_text(rc));
    }
    start.release();  // the thread owns it now
    return ok_status();
}

Status run_thread(const std::string& name, std::size_t stack_bytes,
                  const std::function<void()>& body) {
    Start start{name.substr(0, 15), body};
    pthread_t thread;
    if (int rc = start_posix_thread(stack_bytes, false, waited_main, &start, thread); rc != 0) {
        return err(support::os_error_text(rc));
    }
    // The thread reads `start` through a pointer into this frame, so the frame must outlive it.
    pthread_join(thread, nullptr);
    return ok_status();
}

}  // namespace quillmar::platform
