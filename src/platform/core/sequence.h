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
    // A frame holds nothing but the step's own state and this promise: a frame that fits one cache
    // line is one line to fetch when its step is taken.
    struct promise_type {
        uint32_t slot = 0;  // the scheduler's record for this sequence
        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        // The error is kept for whoever resumed the frame (see takeError), not in every frame.
        void unhandled_exception() noexcept { failed() = std::current_exception(); }

        // Frames come from pools of fixed sizes: sequences are started by the thousand.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    // The exception that ended the step resumed last on this thread, if one did; cleared by the call.
    // Whoever resumes a frame asks right after the resume returns.
    static std::exception_ptr takeError() noexcept { return std::exchange(failed(), {}); }
    // The bytes the pool handed out for the last frame made on this thread (its size class), and the
    // size the compiler asked for: what a step of such a sequence has to fetch.
    static std::size_t lastFrameBytes() noexcept;
    static std::size_t lastFrameRequest() noexcept;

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
    static std::exception_ptr& failed() noexcept {
        static thread_local std::exception_ptr e;
        return e;
    }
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
