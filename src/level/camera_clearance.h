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

    // What blocks, as read (public for the helpers that file them).
    struct Box {
        glm::mat4 toLocal;  // world -> the box's unit frame (half extents 1)
        glm::vec3 centre;   // a ball around the box, a little larger: a line that misses it misses the box
        float reach2;
    };
    struct Post {
        glm::vec2 centre;
        float radius, bottom, top;
    };

private:
    void fileBlockers();
    template <class T>
    void file(const std::vector<T>& items, std::vector<uint32_t>& start, std::vector<uint32_t>& filed) const;
    glm::ivec2 cellOf(glm::vec2 ground) const;  // clamped to the grid
    std::vector<Box> boxes_;
    // The boxes filed by where their balls stand on the ground, in square cells (empty: not filed).
    static constexpr float kCell = 24;
    static constexpr float kMaxCells = 512;
    glm::vec2 gridLo_{0};
    glm::ivec2 gridSize_{0};
    std::vector<uint32_t> cellStart_;  // per cell, where its boxes begin in cellBoxes_ (and one past)
    std::vector<uint32_t> cellBoxes_;
    std::vector<uint32_t> postStart_, cellPosts_;  // the same for the posts
    std::vector<Post> posts_;
    double readAt_ = -1e9;
};

}  // namespace stopline
