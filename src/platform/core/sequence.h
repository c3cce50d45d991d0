#pragma once
#include "platform/core/coroutine.h"
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace stopline {

class Scheduler;

// A timed sequence: a member function of a component that returns Sequence and waits with
// `co_await wait(seconds)`. Lazy and move-only: it does nothing until the scheduler adopts it, which
// runs its first step at once. The scheduler owns the frame from then on.
class [[nodiscard]] Sequence {
public:
    struct promise_type {
        uint32_t slot = 0;  // the scheduler's record for this sequence
        std::exception_ptr error;
        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
        // Frames come from pools of fixed sizes: sequences are started by the thousand.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (h_) h_.destroy();
    }
    Handle release() { return std::exchange(h_, {}); }
    explicit operator bool() const { return static_cast<bool>(h_); }

private:
    Handle h_;
};

// Awaitable returned by wait(): suspends the sequence for `seconds` of scaled game time.
struct WaitFor {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

inline WaitFor wait(double seconds) { return WaitFor{seconds}; }

}  // namespace stopline
