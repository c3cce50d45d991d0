#pragma once
// A small state machine that an Animator plays: states that each play a clip, and transitions
// between them that test the animator's bool and float parameters.
#include <string>
#include <vector>

namespace stopline {

struct AnimationClip;

struct AnimatorParameter {
    enum class Kind { Bool, Float };
    std::string name;
    Kind kind = Kind::Bool;
    float defaultValue = 0;  // a bool's default is true when not 0
};

struct AnimatorCondition {
    enum class Op { IsTrue, IsFalse, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };
    std::string parameter;
    Op op = Op::IsTrue;
    float value = 0;  // for the comparisons of floats
};

struct AnimatorState {
    std::string name;
    const AnimationClip* clip = nullptr;  // nullptr: the state writes nothing
    float speed = 1;
    // When set, the clip does not play by itself: this float parameter (0..1) is its normalised time.
    std::string timeParameter;
};

struct AnimatorTransition {
    int from = -1;  // state index; -1: from any state (never to the state itself)
    int to = 0;
    std::vector<AnimatorCondition> conditions;  // all must hold
    // When >= 0, the transition waits until the state has played this fraction of its clip.
    float exitTime = -1;
};

struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  // tested in this order; the first that holds is taken
    int entry = 0;  // the state played when the animator starts

    int stateIndex(const std::string& stateName) const;  // -1 when there is none
    const AnimatorParameter* parameter(const std::string& paramName) const;
};

}  // namespace stopline
