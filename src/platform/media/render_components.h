#pragma once
// Rendering state holders: what the desktop backend draws.
#include <map>
#include <string>

#include "platform/animation/animator.h"  // the Animator lives with the animation system
#include "platform/core/color.h"
#include "platform/scene/game_object.h"

namespace stopline {

// A visible shape: a primitive or a composed model, with a shared material.
class MeshRenderer : public Component {
public:
    STOPLINE_TYPE_NAME(MeshRenderer);
    std::string mesh = "cube";  // cube, plane, cylinder, sphere, car, tree, building, cone, ...
    Material* material = nullptr;
    Color tint{1, 1, 1, 1};
    bool castShadows = true;
};

class Light : public Component {
public:
    STOPLINE_TYPE_NAME(Light);
    std::string kind = "directional";  // directional, point, spot
    Color color{1, 1, 1, 1};
    float intensity = 1.0f;
    float range = 10.0f;
    bool shadows = true;
};

class HeldView;
class Camera : public Component {
public:
    STOPLINE_TYPE_NAME(Camera);
    ~Camera() override;
    float fieldOfView = 60.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    int depth = 0;  // the enabled camera of highest depth is drawn
    Color background{0.5f, 0.7f, 0.9f, 1};
    void onEnable() override;
    void onDisable() override;

private:
    friend class HeldView;
    HeldView* listedIn_ = nullptr;  // the engine's list of cameras that are on (see drawn_camera.h)
};

class ParticleSystem : public Component {
public:
    STOPLINE_TYPE_NAME(ParticleSystem);
    std::string effect = "burst";  // burst, snow, smoke, confetti
    bool playOnAwake = true;
    bool loop = false;
    float duration = 1.0f;
    Color color{1, 1, 1, 1};
    void play();
    void stop();
    bool isPlaying() const;
    double startedAt() const { return startedAt_; }
    void onEnable() override;

private:
    bool playing_ = false;
    double startedAt_ = 0;
};

// The camera's post-processing effect; the vignette shows while the process-wide switch is on.
class PostEffect : public Component {
public:
    STOPLINE_TYPE_NAME(PostEffect);
    float vignetteIntensity = 0.45f;
    Color vignetteColor{0.8f, 0, 0, 1};
    static thread_local bool vignetteOn;  // the process-wide switch
};

}  // namespace stopline
