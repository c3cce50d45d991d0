#pragma once
// On a cut-scene's camera: once the lesson's demo car drives, the camera rides with it, a little
// behind and beside it, looking down the road ahead of it, so that what the lesson is about (the stop
// line, the signal's lamps, the walkers) fills a good part of the picture as the car comes to it.
// Until then it keeps the scene's own framing of the overview.
#include "platform/scene/game_object.h"

namespace stopline {

class CutsceneCamera : public Component {
public:
    STOPLINE_TYPE_NAME(CutsceneCamera);
    float behind = 7.0f;     // metres behind the demo car
    float side = 3.0f;       // metres to its left
    float height = 3.2f;     // metres above the road
    float lookAhead = 12.0f; // the point of the road ahead of the car the camera looks at
    float lookHeight = 2.6f; // and how high above the road (signals and signs stand tall)
    float smoothing = 5.0f;  // how fast it follows, per second

    void start() override;
    void lateUpdate() override;

private:
    GameObject* demoCar() const;
    glm::vec3 restPosition_{0};
    glm::quat restRotation_{1, 0, 0, 0};
    bool following_ = false;
};

}  // namespace stopline
