#pragma once
// Which camera draws the 3D view: the enabled Camera on an active object with the highest depth (the
// first in hierarchy order among equals). When the scene has none on (a finish that hides the car with
// its camera), the view stays where the last camera of this scene left it rather than going black.
// The renderer draws through this choice and scenarios ask about it (`rendered`), so both agree, with
// or without a window.
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/color.h"
#include "platform/core/object_id.h"
#include "platform/scene/engine.h"

namespace stopline {

class Camera;
class GameObject;

struct DrawnCamera {
    const Camera* camera = nullptr;      // the live camera, or nullptr
    const GameObject* object = nullptr;  // its object
    bool held = false;                   // no camera is on: the last one's view, held
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    float fieldOfView = 60, nearClip = 0.3f, farClip = 1000;
    Color background{0.05f, 0.05f, 0.06f, 1};
    explicit operator bool() const { return camera != nullptr || held; }
};

DrawnCamera drawnCamera(const Engine& engine);

// Keeps the last live camera's view of the current scene, for the frames with no camera on, and the
// engine's cameras that are on (enabled, on an active object), which the drawn camera is chosen from.
class HeldView : public EngineSystem {
public:
    explicit HeldView(Engine& e) : engine_(e) {}
    ~HeldView() override;
    void afterFrame() override;
    void sceneLoaded() override { view_ = {}; }
    const DrawnCamera& view() const { return view_; }
    void cameraOn(Camera& c);
    void cameraOff(Camera& c);
    const std::vector<Camera*>& camerasOn() const { return on_; }

private:
    Engine& engine_;
    DrawnCamera view_;
    std::vector<Camera*> on_;  // in the order they came on
};

}  // namespace stopline
