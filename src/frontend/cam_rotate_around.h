#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/game_object.h"
#include "state/selection_record.h"

namespace stopline {

// The garage's orbit camera: circles its target slowly, and turns with the player's drags while
// the drag area has signalled that drags are accepted.
class Cam_RotateAround : public Component, public Cam_RotateAroundState {
  public:
    STOPLINE_TYPE_NAME(Cam_RotateAround);
    ObjectRef target;
    float distance = 10;
    float xSpeed = 250;
    float ySpeed = 120;
    float yMinLimit = -20;
    float yMaxLimit = 80;
    float rotationSpeed = 0;  // idle orbit
    float x = 0;              // yaw, degrees; never wrapped
    float y = 0;              // pitch, degrees
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    bool camrotate = false;
    float counter = 0;
    glm::vec3 mouseDownPosition{0};
    glm::vec3 mouseUpPosition{0};
    float xMouseMoved = 0;
    float yMouseMoved = 0;

    void awake() override;
    void onDestroy() override;
    void start() override;
    void update() override;
    void lateUpdate() override;

    void CamStart();
    void CamEndt();

    // Pointer events, as the input system reports them while `camrotate` is set.
    void pointerPressed(glm::vec2 at);
    void pointerDragged();
    void pointerReleased(glm::vec2 at);
    void StartCounting();

    // Keeps the pitch in [-360, 360], then within the limits.
    static float ClampAngle(float angle, float min, float max);

  private:
    void applyPose();
    bool severalTouches() const;
    int listener_ = 0;  // the input system's handle for our pointer events
};

}  // namespace stopline
