#pragma once
// A process-wide backend that tests replace for a scope: empty (the real system) until a scope
// installs one, and again what it was when that scope ends. The platform modules whose backends
// tests swap (clock, credential store, opener, random source, process list) each name one:
//
//   using ScopedClock = ScopedBackend<Clock>;                         // clock.hpp
//   std::function<SystemTime()> f = ScopedClock::installed().system_now;   // clock.cpp
//   return f ? f() : std::chrono::system_clock::now();
//   platform::ScopedClock fake({.system_now = [] { return fixed; }, .steady_now = {}});  // a test
//
// The backend is copied under the lock and called outside it, so a slow or re-entrant backend
// holds no one up. Scopes nest (each puts back the one it replaced); two threads that swap at
// once would put them back out of order, so tests swap from one thread.
#include <mutex>
#include <utility>

namespace quillmar::platform {

// One backend per `Slot` type, which is the backend's own type unless that is a plain
// std::function another module could share: then a tag of the module's names the slot.
template <class Backend, class Slot = Backend>
class ScopedBackend {
public:
    explicit ScopedBackend(Backend backend) {
        std::lock_guard<std::mutex> g(mutex());
        previous_ = std::exchange(active(), std::move(backend));
    }
    ~ScopedBackend() {
        std::lock_guard<std::mutex> g(mutex());
        active() = std::move(previous_);
    }
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;

    // A copy of the backend in use; empty (default-made) when no scope is alive.
    static Backend installed() {
        std::lock_guard<std::mutex> g(mutex());
        return active();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static Backend& active() {
        static Backend b;
        return b;
    }

    Backend previous_;
};

}  // namespace quillmar::platform
