#pragma once
// A mutex that becomes poisoned when an exception (a panic) unwinds out of code holding it.
// Once poisoned it stays poisoned for the rest of the run (only a test's fresh start clears it);
// users report kPoisonedLockText.
//
//   PoisonMutex m;
//   auto guard = m.lock();
//   if (guard.poisoned()) return err(kPoisonedLockText);
//
// held_by_current_thread() lets a panic hook avoid waiting on a lock its own thread holds.
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace quillmar::support {

inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";

class PoisonMutex {
public:
    class Guard {
    public:
        explicit Guard(PoisonMutex& m) : m_(&m), lock_(m.mutex_), exceptions_(std::uncaught_exceptions()) {
            m_->owner_.store(std::this_thread::get_id(), std::memory_order_release);
        }
        Guard(Guard&& other) noexcept
            : m_(other.m_), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {
            other.m_ = nullptr;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard& operator=(Guard&&) = delete;
        ~Guard() {
            if (!m_) return;
            // Destroyed while an exception propagates that began after the lock was taken.
            if (std::uncaught_exceptions() > exceptions_) m_->poisoned_.store(true, std::memory_order_release);
            m_->owner_.store(std::thread::id{}, std::memory_order_release);
        }
        bool poisoned() const { return m_->poisoned_.load(std::memory_order_acquire); }

    private:
        PoisonMutex* m_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_;
    };

    Guard lock() { return Guard(*this); }
    bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }
    bool held_by_current_thread() const {
        return owner_.load(std::memory_order_acquire) == std::this_thread::get_id();
    }
    // Marks the lock poisoned (a failure inside it that was caught before unwinding through it).
    void poison() { poisoned_.store(true, std::memory_order_release); }
    // Takes the poisoning back, once the guarded data has been put right again under the lock
    // (a test's fresh start); the program itself never does.
    void clear_poison() { poisoned_.store(false, std::memory_order_release); }

private:
    std::mutex mutex_;
    std::atomic<bool> poisoned_{false};
    std::atomic<std::thread::id> owner_{};
};

}  // namespace quillmar::support
