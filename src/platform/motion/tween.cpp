/*
 * Moves objects along eased straight lines from one list of tweens per engine. A move adds an item
 * with the object's position and the game time, and beforeUpdate works out each position afresh
 * from start, target and elapsed time, so no error builds up over the frames. An object has at
 * most one item, because a new move first erases the old one.
 */
#include "platform/motion/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace stopline {

namespace {
[[maybe_unused]] const bool registered = (registerEngineSystem(
    150, [](Engine& e) -> std::unique_ptr<EngineSystem> { return std::make_unique<Tween>(e); }), true);
constexpr float kPi = std::numbers::pi_v<float>;
}  // namespace

float easeFraction(Ease ease, float u) {
    // A u that is not finite counts as arrived; clamp alone would let NaN through into the
    // position.
    u = std::isfinite(u) ? std::clamp(u, 0.0f, 1.0f) : 1.0f;
    switch (ease) {
        case Ease::Linear: return u;
        case Ease::InSine: return 1.0f - std::cos(u * kPi / 2);
        case Ease::OutSine: return std::sin(u * kPi / 2);
        case Ease::InOutSine: return (1.0f - std::cos(kPi * u)) / 2;
        case Ease::InQuad: return u * u;
        case Ease::OutQuad: return 1.0f - (1.0f - u) * (1.0f - u);
        // Two parabolas that meet at 0.5: u = 0.25 gives 0.125, and u = 0.75 gives 1 - 2 * 0.0625
        // = 0.875.
        case Ease::InOutQuad: return u < 0.5f ? 2 * u * u : 1.0f - 2 * (1.0f - u) * (1.0f - u);
    }
    return u;
}

Tween* Tween::current() {
    Engine* e = Engine::current();
    return e ? e->system<Tween>() : nullptr;
}

int Tween::moveTo(GameObject& o, glm::vec3 target, double seconds, Ease ease) {
    if (Tween* t = current()) return t->move(o, target, seconds, ease);
    // Without a tween system nothing would advance the glide, so the object goes straight to its
    // target.
    o.setPosition(target);
    return 0;
}

int Tween::move(GameObject& o, glm::vec3 target, double seconds, Ease ease) {
    // Comes before the duration check so that an immediate move also ends a running glide, which
    // would otherwise pull the object back at the next update.
    std::erase_if(tweens_, [&](const Item& i) { return i.object == o.id(); });
    // Written as a negated comparison so that a NaN duration lands here too.
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        o.setPosition(target);
        return 0;
    }
    Item i;
    i.handle = next_++;
    if (next_ <= 0) next_ = 1;
    i.object = o.id();
    i.from = o.position();
    i.to = target;
    i.duration = seconds;
    i.start = engine_.time();
    i.ease = ease;
    tweens_.push_back(i);
    return i.handle;
}

void Tween::kill(int handle) {
    std::erase_if(tweens_, [&](const Item& i) { return i.handle == handle; });
}

bool Tween::running(int handle) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const Item& i) { return i.handle == handle; });
}

bool Tween::movingObject(ObjectId o) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const Item& i) { return i.object == o; });
}

void Tween::beforeUpdate() {
    // Progress is read off the game clock (kept in whole frames), so a glide of d seconds ends in
    // the same frame as a wait of d seconds started with it.
    double now = engine_.time();
    // Work on a copy: setting a position can reach game code that starts or kills tweens.
    std::vector<Item> items = tweens_;
    // Finished tweens are noted by handle and erased from the real list after the loop, so tweens
    // that game code adds meanwhile are kept.
    std::vector<int> done;
    for (const Item& i : items) {
        GameObject* o = engine_.get(i.object);
        // The test below allows 1e-9 seconds of rounding: an elapsed time of 0.4999999999 already
        // completes a tween of 0.5 seconds instead of costing it one more frame.
        double elapsed = now - i.start;
        if (!o) {
            done.push_back(i.handle);
        } else if (elapsed + 1e-9 >= i.duration) {
            o->setPosition(i.to);  // exactly the target, whatever the rounding on the way
            done.push_back(i.handle);
        } else {
            // For example, a quarter of the way through an InOutSine tween, f is about 0.146, so a
            // move from 0 to 10 stands near 1.46.
            float f = easeFraction(i.ease, static_cast<float>(elapsed / i.duration));
            o->setPosition(i.from + (i.to - i.from) * f);
        }
    }
    std::erase_if(tweens_, [&](const Item& i) { return std::find(done.begin(), done.end(), i.handle) != done.end(); });
}

void Tween::objectDestroyed(GameObject& o) {
    std::erase_if(tweens_, [&](const Item& i) { return i.object == o.id(); });
}

}  // namespace stopline
