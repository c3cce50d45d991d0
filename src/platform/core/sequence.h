#pragma once
#include "platform/core/coroutine.h"
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace stopline {

class Scheduler;

struct OwnerRecords;

// What the scheduler keeps of one sequence or delayed call. A sequence's record sits in front of its
// coroutine frame, in the same block from the frame pool: starting a sequence makes nothing else, and
// taking its step fetches one block. A delayed call's record lives in the scheduler's own table.
struct alignas(16) StepRecord {
    enum class Kind : uint8_t { Free, Sequence, Invoke, Post };
    double due = 0;      // of its waiting step
    uint64_t order = 0;  // of its waiting step: ties of due time run in this order
    uint64_t started = 0;  // when it began, in the scheduler's count of records begun
    OwnerRecords* list = nullptr;  // its owner's list, while it counts as that owner's
    uint32_t listIndex = 0;        // where in that list
    uint32_t name = 0;             // interned
    Kind kind = Kind::Free;
    bool running = false;    // its step is executing right now
    bool cancelled = false;  // stopped while running: ended when the step returns
    bool queued = false;     // its step waits in the scheduler
    // A sequence's frame that ended while its step still waited: the block is kept until the scheduler
    // drops that step (Sequence::releaseHeld), so the step never names memory given to another.
    bool held = false;
    uint8_t sizeClass = 0;  // of the frame pool, for a block given back late (0: not pooled)
};

// A timed sequence: a member function of a component that returns Sequence and waits with
// `co_await wait(seconds)`. Lazy and move-only: it does nothing until the scheduler adopts it, which
// runs its first step at once. The scheduler owns the frame from then on.
class [[nodiscard]] Sequence {
public:
    // The promise holds nothing: the scheduler's record of the sequence is in front of the frame.
    struct promise_type {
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
    // The bytes the pool handed out for the last frame made on this thread (record and frame: its size
    // class), and the frame size the compiler asked for: what a step of such a sequence has to fetch.
    static std::size_t lastFrameBytes() noexcept;
    static std::size_t lastFrameRequest() noexcept;

    // The record in front of a frame, and the frame behind a record. (GCC and Clang place a frame at the
    // address its promise's operator new returned; a frame handed to the scheduler is never one whose
    // allocation the compiler left out, since its handle leaves the function that made it.)
    static constexpr std::size_t kRecordBytes = sizeof(StepRecord);
    static StepRecord* recordOf(Handle h) noexcept {
        return reinterpret_cast<StepRecord*>(static_cast<char*>(h.address()) - kRecordBytes);
    }
    static Handle frameOf(StepRecord* r) noexcept {
        return Handle::from_address(static_cast<void*>(reinterpret_cast<char*>(r) + kRecordBytes));
    }
    // Gives back the block of a frame that ended while its step waited, once that step is dropped.
    static void releaseHeld(StepRecord* r) noexcept;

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
