#pragma once
// Plays an animator controller (a small state machine of clips) on its object and the objects
// below it, driven by bool and float parameters that game code sets.
//
// - Becoming active and enabled starts the controller's entry state at its first frame, applied at
//   once; becoming disabled or inactive stops it where it is: what it wrote stays. Starting again
//   begins from the entry state.
// - The animation system advances every playing animator once a frame, after the timed sequences
//   and delayed calls and before lateUpdate: transitions are tested on the parameters as they are
//   then, and the current state's clip is applied at its time (game time since the state began,
//   times its speed, or its float parameter for a state whose time a parameter drives).
// - A clip that does not loop holds its last frame. With only absolute tracks it writes nothing
//   more once it is there, so other code may move the object afterwards; relative tracks keep
//   adding their last value to whatever the object is given. A state whose time a parameter drives
//   applies its clip when the parameter changes (every frame when it has relative tracks).
// - The trace records "anim PATH enter STATE" when a state begins and "anim PATH stop" when a
//   playing animator stops.
// An Animator with no controller only keeps its parameters.
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/game_object.h"

namespace stopline {

struct AnimatorController;
struct AnimationTrack;

class Animator : public Component {
public:
    STOPLINE_TYPE_NAME(Animator);
    std::string controller;  // the name of an animator controller in assets/animations/

    void setBool(const std::string& name, bool v);
    bool getBool(const std::string& name) const;
    void setFloat(const std::string& name, float v);
    float getFloat(const std::string& name) const;
    void setTrigger(const std::string& name) { setBool(name, true); }
    // Whether a parameter of that name was set (by the game or the controller's defaults).
    bool hasBool(const std::string& name) const { return bools_.count(name) != 0; }
    bool hasFloat(const std::string& name) const { return floats_.count(name) != 0; }
    double changedAt = 0;  // when a parameter last changed

    bool playing() const { return state_ >= 0; }
    // The current state's name, "" when not playing. Setting a name plays that state from its start
    // (now, or when the animator next starts); setting "" does nothing.
    std::string getState() const;
    void setState(std::string name);
    // Seconds since the current state began (game time, before the state's speed).
    float getStateTime() const;
    void setStateTime(float seconds);  // jumps within the current state
    // The fraction of the state's clip played: its time parameter, or time x speed / length.
    float normalizedTime() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Called by the animation system once a frame while playing.
    void advance(double now);

private:
    struct Binding {
        ObjectRef target;
        bool resolved = false;
        bool faulted = false;  // the fault was logged once
        bool wrote = false;
        glm::vec4 base{0}, written{0};
        glm::quat baseRotation{1, 0, 0, 0}, writtenRotation{1, 0, 0, 0};
    };
    bool resolveController();
    void enter(int state, double now);
    void apply(double now);
    void applyTrack(const AnimationTrack& track, float t);
    Binding& binding(const AnimationTrack& track);
    bool conditionsHold(size_t transition) const;
    // Where the parameters the controller's conditions test keep their values, found once (a
    // parameter is never taken out once set, so its place in the map holds).
    void findConditionValues();

    // Parameters only ever gain entries.
    std::map<std::string, bool> bools_;
    std::map<std::string, float> floats_;

    const AnimatorController* ctrl_ = nullptr;
    bool controllerLooked_ = false;
    std::string lookedFor_;  // the controller name last looked up
    int state_ = -1;
    double enteredAt_ = 0;
    bool settled_ = false;     // a finished clip that holds its last frame
    float lastDriver_ = -1;    // the time parameter's value last applied
    std::string pendingState_;  // asked for by setState while not playing
    std::map<std::pair<std::string, int>, Binding> bindings_;
    // Per condition of ctrl_'s transitions, in order (a transition's first at conditionsFrom_[i]): its
    // parameter's value, nullptr while no parameter of that name is set.
    mutable std::vector<const void*> conditionValues_;
    std::vector<uint32_t> conditionsFrom_;
};

}  // namespace stopline
