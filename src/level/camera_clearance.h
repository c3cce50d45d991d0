#pragma once
// What stands between a driving camera and its car: the city's buildings, trees and lamp posts, as
// simple solids (boxes for buildings, upright cylinders for trees and posts) read from their mesh
// renderers. A camera asks how much of the way from the car to where it wants to be is clear, and
// moves in front of the first thing that would block the view.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace stopline {

class Engine;
class GameObject;
class MeshRenderer;

// Turns a camera object to look at `target`: yaw about y, then pitch down (the engine's Euler order,
// +x pitching the view down), no roll.
void aimCamera(GameObject& camera, glm::vec3 target);

class CameraClearance {
public:
    // Reads the blockers of the scene's active objects again when `seconds` of game time have passed
    // since the last read (the level content appears after the scene starts).
    void refresh(Engine& engine, double seconds = 2.0);
    // The share (0 .. 1) of the segment from `focus` to `eye` before the first blocker, less a margin
    // of `margin` metres; 1 when nothing blocks.
    float clearFraction(glm::vec3 focus, glm::vec3 eye, float margin = 0.6f) const;
    size_t blockers() const { return boxes_.size() + posts_.size(); }

private:
    struct Box {
        glm::mat4 toLocal;  // world -> the box's unit frame (half extents 1)
        glm::vec3 centre;   // a sphere holding the whole box, to pass over the far ones at once
        float radius;
    };
    struct Post {
        glm::vec2 centre;
        float radius, bottom, top;
    };
    // Blockers by where they stand on the ground, in square cells: a view looks only at the cells its
    // segment crosses. A cell lists boxes as their index and posts as boxes_.size() + theirs.
    void sortIntoCells();
    template <class Fn>
    void forEachNear(glm::vec2 lo, glm::vec2 hi, Fn&& fn) const;
    std::vector<Box> boxes_;
    std::vector<Post> posts_;
    // Where each blocker was read from, in reading order, to know at the next read which still hold.
    struct Source {
        const void* renderer;
        uint64_t stamp;  // its object's world stamp when read
        uint8_t kind;
        uint32_t index;  // into boxes_ or posts_
    };
    std::vector<Source> sources_;
    // The last read's lists while a read runs, and the renderers it found (kept for their memory).
    std::vector<Source> lastSources_;
    std::vector<Box> lastBoxes_;
    std::vector<Post> lastPosts_;
    std::vector<std::pair<const MeshRenderer*, GameObject*>> found_;
    uint64_t foundAt_ = 0;  // the engine's hierarchy version when found_ was made
    bool foundKnown_ = false;
    glm::vec2 gridOrigin_{0};
    float cellSize_ = 16;
    int columns_ = 0, rows_ = 0;
    std::vector<uint32_t> cellStart_;  // cell c lists cellItems_[cellStart_[c] .. cellStart_[c + 1])
    std::vector<uint32_t> cellItems_;
    mutable std::vector<uint32_t> seenAt_;  // the query each blocker was last looked at in
    mutable uint32_t query_ = 0;
    double readAt_ = -1e9;
};

}  // namespace stopline
