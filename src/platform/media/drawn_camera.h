#pragma once
// Which camera draws the 3D view: the enabled Camera on an active object with the highest depth (the
// first in hierarchy order among equals). The renderer draws through it and scenarios ask about it
// (`rendered`), so both choose alike, with or without a window.
namespace stopline {

class Camera;
class Engine;
class GameObject;

struct DrawnCamera {
    const Camera* camera = nullptr;
    const GameObject* object = nullptr;
    explicit operator bool() const { return camera != nullptr; }
};

DrawnCamera drawnCamera(const Engine& engine);

}  // namespace stopline
