// Tweens: move an object to a point over a duration along an easing curve, by themselves.
//
// A tween starts where the object is when it is made and is applied at the start of every frame's
// update, at the game time (scaled) since it was made. It ends exactly on the target. A new move of the same object
// replaces the one running; a destroyed object takes its tween with it.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/engine.h"

namespace stopline {

enum class Ease { Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad };

// The fraction of the way covered at normalised time u (clamped to 0..1).
// InOutSine: (1 - cos(pi u)) / 2.
float easeFraction(Ease ease, float u);

class Tween : public EngineSystem {
public:
    explicit Tween(Engine& e) : engine_(e) {}
    // The tween system of the current engine (nullptr when no engine runs).
    static Tween* current();

    // Moves `o` (its world position) to `target` over `seconds`. Returns a handle (never 0); a
    // duration of 0 or less puts the object on the target at once and returns 0.
    static int moveTo(GameObject& o, glm::vec3 target, double seconds, Ease ease = Ease::InOutSine);
    int move(GameObject& o, glm::vec3 target, double seconds, Ease ease);
    void kill(int handle);  // stops where it is
    bool running(int handle) const;
    bool movingObject(ObjectId o) const;
    size_t count() const { return tweens_.size(); }

    void beforeUpdate() override;
    void objectDestroyed(GameObject& o) override;

private:
    struct Item {
        int handle = 0;
        ObjectId object;
        glm::vec3 from{0}, to{0};
        double duration = 0, start = 0;
        Ease ease = Ease::Linear;
    };
    Engine& engine_;
    std::vector<Item> tweens_;
    int next_ = 1;
};

}  // namespace stopline
