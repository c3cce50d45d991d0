// The pose of every object at the frame before the newest, for a picture drawn between the last two
// frames. capture() before the newest frame runs; apply(blend) puts blended local poses in place for
// drawing and restore() puts the newest ones back. An object that jumped (a teleport, a scene load,
// a camera cut) is drawn where it is now: it is not blended across the jump.
#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/object_id.h"

namespace stopline {

class Engine;

class PoseBlend {
public:
    static constexpr float kJumpMetres = 3.0f;     // further in one frame (180 m/s) is a jump
    static constexpr float kJumpRadians = 0.8f;    // a turn of more than this in one frame likewise

    void capture(const Engine& engine);
    void clear() { before_.clear(); }
    bool empty() const { return before_.empty(); }
    // Objects whose pose moved since capture() get their pose at `blend` between then and now.
    void apply(Engine& engine, double blend);
    void restore(Engine& engine);
    size_t blended() const { return saved_.size(); }

private:
    struct Pose {
        ObjectId id;
        glm::vec3 position;
        glm::quat rotation;
    };
    std::vector<Pose> before_;
    std::vector<Pose> saved_;
};

}  // namespace stopline
