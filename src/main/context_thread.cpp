#include "main/context_thread.hpp"

#include <pthread.h>

#include <exception>

#include "support/os_error.hpp"
#include "support/panic.hpp"

namespace quillmar::main_app {

namespace {

struct ThreadTask {
    const std::function<void()>* body;
    bool panicked = false;
};

void* context_thread_main(void* arg) {
    auto* task = static_cast<ThreadTask*>(arg);
    pthread_setname_np(pthread_self(), kContextThreadName);
    try {
        (*task->body)();
    } catch (...) {
        // The thread's own panic report, for anything not raised through panic().
        support::report_escaped_exception(std::current_exception());
        task->panicked = true;
    }
    return nullptr;
}

}  // namespace

bool run_on_context_thread(const std::function<void()>& body, std::size_t stack_bytes) {
    ThreadTask task{&body};
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc == 0) {
        rc = pthread_attr_setstacksize(&attr, stack_bytes);
        pthread_t thread;
        if (rc == 0) rc = pthread_create(&thread, &attr, context_thread_main, &task);
        pthread_attr_destroy(&attr);
        if (rc == 0) {
            pthread_join(thread, nullptr);
            return !task.panicked;
        }
    }
    support::panic("unable to create thread with 8MiB stack: " + support::os_error_text(rc));
}

}  // namespace quillmar::main_app
