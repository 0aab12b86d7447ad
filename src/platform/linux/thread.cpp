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

void* thread_main(void* arg) {
    std::unique_ptr<Start> start(static_cast<Start*>(arg));
    pthread_setname_np(pthread_self(), start->name.c_str());
    try {
        start->body();
    } catch (...) {
        support::report_escaped_exception(std::current_exception());
    }
    return nullptr;
}

}  // namespace

Status start_thread(const std::string& name, std::size_t stack_bytes, std::function<void()> body) {
    auto start = std::make_unique<Start>(Start{name.substr(0, 15), std::move(body)});
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) return err(support::os_error_text(rc));
    rc = pthread_attr_setstacksize(&attr, stack_bytes);
    if (rc == 0) rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, start.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) return err(support::os_error_text(rc));
    start.release();  // the thread owns it now
    return ok_status();
}

}  // namespace quillmar::platform
