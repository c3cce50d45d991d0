#pragma once
// On a cut-scene's camera: once the lesson's demo car drives, the camera rides with it, a little
// behind and beside it. When the cut-scene names its subjects (the stop line and its sign, the
// signal's lamps, the walkers, ...), the camera turns and narrows its view so that the active ones
// and the front of the demo car fill the picture: far away they are small in a wide view, and as the
// car comes to them the view closes in. Without subjects it looks down the road ahead of the car.
// Until the demo car drives it keeps the scene's own framing of the overview.
#include <vector>

#include "platform/scene/game_object.h"

namespace stopline {

class Camera;

class CutsceneCamera : public Component {
public:
    STOPLINE_TYPE_NAME(CutsceneCamera);
    float behind = 7.0f;     // metres behind the demo car
    float side = 3.0f;       // metres to its side (the side its lane keeps to the road's middle)
    float height = 3.2f;     // metres above the road
    float lookAhead = 12.0f; // the point of the road ahead of the car the camera looks at
    float lookHeight = 2.6f; // and how high above the road (signals and signs stand tall)
    float smoothing = 5.0f;  // how fast it follows, per second
    std::vector<ObjectRef> subjects;  // what the lesson shows; the active ones are framed
    float minFieldOfView = 22.0f;     // the narrowest view while framing (degrees, vertical)
    float margin = 1.2f;              // the framed angle over the subjects' own
    float aspect = 16.0f / 9.0f;      // the picture's width over its height
    // The band of the picture the framed things are kept in, as shares of its height from the top:
    // below the hint card and above the cut-scene's lower bar.
    float frameTop = 0.3f;
    float frameBottom = 0.85f;

    void start() override;
    void lateUpdate() override;

    // The points that bound what the camera frames now: the corners of the meshes of the active
    // subjects still ahead of the demo car, and the car's front. Empty when there is none of them.
    std::vector<glm::vec3> framedPoints() const;
    GameObject* demoCar() const;

private:
    Camera* camera() const;
    glm::vec3 restPosition_{0};
    glm::quat restRotation_{1, 0, 0, 0};
    float restFieldOfView_ = 60;
    float yaw_ = 0, pitch_ = 0, fov_ = 60;  // the framing as it eases
    bool following_ = false;
};

// The world-space corners of the box around a mesh renderer's object, from the mesh's own extent.
void meshCorners(const GameObject& o, const std::string& mesh, std::vector<glm::vec3>& out);

}  // namespace stopline
