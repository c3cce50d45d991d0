// The fixed simulation step of a window: the game always advances in whole frames of the engine's
// fixed frame time (1/60 s), whatever the display's refresh rate, and the picture is drawn between
// the last two frames.
//
// Each display frame reports its real duration. The pacer keeps a display clock in ticks: it runs
// every engine frame that ends by that clock, and the picture shows the game one frame behind the
// clock, blended between the last two frames (the blend weight: 0 draws the frame before the newest,
// 1 the newest). A duration within an eighth of a whole number of engine frames counts as that
// number, so a 60 Hz or 30 Hz display runs one or two frames per refresh and draws the newest one
// as it is. After a stall, at most
// `maxFrames` frames catch up and the rest of the backlog is dropped, so a stall cannot spiral.
//
// Input made during a display frame takes effect before the first engine frame whose end is at or
// after the moment it was made, on the display clock: the same input at the same real moment reaches
// the same engine frame at any refresh rate.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace stopline {

class FramePacer {
public:
    struct Plan {
        int frames = 0;           // engine frames to run now
        int64_t clockFrom = 0;    // the display clock at the start and end of this display frame (ticks)
        int64_t clockTo = 0;
        int64_t simulatedFrom = 0;  // game-clock end of the last frame run before this display frame
        double blend = 1;         // 0: draw the frame before the newest, 1: the newest
        bool dropped = false;     // a stall's backlog was dropped
    };

    explicit FramePacer(int64_t frameTicks, int maxFrames = 8) : frameTicks_(frameTicks), maxFrames_(maxFrames) {}

    // The display frame that took `seconds` of real time.
    Plan advance(double seconds);
    // Which of the plan's frames (1 .. frames) input made `fraction` (0..1) of the way through the
    // display frame comes before; 0 when it waits for a later display frame.
    int frameFor(const Plan& plan, double fraction) const;
    // The display clock of a moment `fraction` of the way through the display frame.
    static int64_t clockAt(const Plan& plan, double fraction);
    // The end of engine frame `k` (1-based) of the plan, on the display clock.
    int64_t frameEnd(const Plan& plan, int k) const { return plan.simulatedFrom + k * frameTicks_; }

    int64_t clock() const { return clock_; }
    int64_t simulated() const { return simulated_; }
    int64_t frameTicks() const { return frameTicks_; }

private:
    int64_t frameTicks_;
    int maxFrames_;
    int64_t clock_ = 0;      // where the display is
    int64_t simulated_ = 0;  // where the engine is: simulated_ <= clock_ < simulated_ + frameTicks_
};

// Input waiting for its engine frame: each with the display-clock moment it was made.
class PacedInput {
public:
    void push(int64_t clock, std::function<void()> fn) { queue_.emplace_back(clock, std::move(fn)); }
    // Runs, in the order made, everything made at or before `frameEnd` (the frame about to run ends then).
    void runDue(int64_t frameEnd) {
        while (!queue_.empty() && queue_.front().first <= frameEnd) {
            auto fn = std::move(queue_.front().second);
            queue_.pop_front();
            fn();
        }
    }
    bool empty() const { return queue_.empty(); }

private:
    std::deque<std::pair<int64_t, std::function<void()>>> queue_;
};

}  // namespace stopline
