/*
 * Runs one animator's state machine and writes the current clip's tracks into scene objects.
 * onEnable resolves the controller, enters the first state, joins the animation system and applies
 * the first frame; after that, advance tests transitions and calls apply, which works out the clip
 * time and hands the tracks to applyTrack. A state index of -1 means stopped, and since a track
 * may hide the animator's own object and so stop it midway, playing() is tested again after
 * writes. Bindings remember, per path and property, the target and the values last written, which
 * relative tracks need.
 */
#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/animation_system.h"
#include "platform/core/trace.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/ui/ui_components.h"

namespace stopline {

namespace {

// The engine's Euler convention: roll about z, then pitch about x, then yaw about y.
glm::quat fromEuler(const glm::vec3& degrees) {
    glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// Whether the object still holds what the animator wrote, give or take the rounding of a round
// trip through world space (the physics system writes bodies' poses back that way).
template <class V>
bool stillOurs(const V& current, const V& written) {
    // The tolerance is 0.0001 for lengths up to 1 and grows with the length above that: a vector
    // of length 50 may be off by 0.005.
    return glm::length(current - written) <= 1e-4f * std::max(1.0f, glm::length(written));
}
bool stillOurs(const glm::quat& current, const glm::quat& written) {
    // q and -q are the same rotation, hence the absolute value; the threshold admits a difference
    // of about 0.16 degrees.
    return std::abs(glm::dot(current, written)) >= 1.0f - 1e-6f;
}

}  // namespace

void Animator::setBool(const std::string& name, bool v) {
    bools_[name] = v;
    changedAt = engine().time();
}

bool Animator::getBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

void Animator::setFloat(const std::string& name, float v) {
    floats_[name] = v;
    changedAt = engine().time();
}

float Animator::getFloat(const std::string& name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.f : it->second;
}

std::string Animator::getState() const {
    return ctrl_ && state_ >= 0 ? ctrl_->states[static_cast<size_t>(state_)].name : std::string();
}

void Animator::setState(std::string name) {
    if (name.empty()) return;  // "" is what a stopped animator reads as: nothing to play
    if (!playing()) {
        pendingState_ = std::move(name);  // played when the animator next starts
        return;
    }
    int s = ctrl_->stateIndex(name);
    if (s < 0) {
        reportSceneFault("Animator on " + gameObject().path() + ": controller " + ctrl_->name + " has no state " +
                         quoteText(name));
        return;
    }
    enter(s, engine().time());
    apply(engine().time());
}

void Animator::setStateTime(float seconds) {
    if (!playing() || !std::isfinite(seconds)) return;
    // Moves the start of the state into the past: at time 10, asking for 3 seconds sets it to 7.
    // Negative requests count as 0.
    enteredAt_ = engine().time() - std::max(0.0f, seconds);
    // A finished clip must be able to write again when it is wound back.
    settled_ = false;
    apply(engine().time());
}

float Animator::getStateTime() const {
    if (!playing()) return 0;
    Engine* e = Engine::current();
    return e ? static_cast<float>(e->time() - enteredAt_) : 0.f;
}

float Animator::normalizedTime() const {
    if (!playing()) return 0;
    const AnimatorState& s = ctrl_->states[static_cast<size_t>(state_)];
    if (!s.timeParameter.empty()) return std::clamp(getFloat(s.timeParameter), 0.0f, 1.0f);
    // With no clip or no length there is nothing to wait for, so exit times up to 1 pass at once.
    if (!s.clip || !(s.clip->length > 0)) return 1;
    // Not wrapped for looping clips: a 2 second clip at speed 1 reads 2.5 after 5 seconds.
    return static_cast<float>(getStateTime() * s.speed / s.clip->length);
}

// Looks the controller up only when its name differs from the last one tried, so a missing
// controller is reported once and not on each enable. Without an animation system or an object id
// it returns before noting the name, so a later call tries again.
bool Animator::resolveController() {
    if (controllerLooked_ && lookedFor_ == controller) return ctrl_ != nullptr;
    AnimationSystem* sys = AnimationSystem::current();
    if (!sys || objectId().isNull()) return false;
    controllerLooked_ = true;
    lookedFor_ = controller;
    ctrl_ = nullptr;
    bindings_.clear();
    if (controller.empty()) return false;
    ctrl_ = sys->library().controller(controller);
    if (!ctrl_) {
        reportSceneFault("Animator on " + gameObject().path() + ": no animator controller named " + quoteText(controller));
        return false;
    }
    // Parameters the game has not set yet start from the controller's defaults.
    for (const auto& p : ctrl_->parameters) {
        if (p.kind == AnimatorParameter::Kind::Bool) bools_.try_emplace(p.name, p.defaultValue != 0);
        else floats_.try_emplace(p.name, p.defaultValue);
    }
    // Done after the defaults, so that their map entries are there to be pointed at.
    findConditionValues();
    return true;
}

void Animator::onEnable() {
    if (!resolveController()) return;
    AnimationSystem* sys = AnimationSystem::current();
    if (!sys) return;
    double now = engine().time();
    int first = ctrl_->entry;
    if (!pendingState_.empty()) {
        int s = ctrl_->stateIndex(pendingState_);
        if (s >= 0) first = s;
        else reportSceneFault("Animator on " + gameObject().path() + ": controller " + ctrl_->name + " has no state " +
                              quoteText(pendingState_));
        pendingState_.clear();
    }
    enter(first, now);
    // Joined before apply, because a track may deactivate this object: onDisable then finds it in
    // the list and takes it out.
    sys->add(this);
    apply(now);
}

void Animator::onDisable() {
    if (!playing()) return;
    state_ = -1;
    engine().record("anim", gameObject().path() + " stop");
    if (AnimationSystem* sys = AnimationSystem::current()) sys->remove(this);
}

void Animator::onDestroy() {
    state_ = -1;
    if (AnimationSystem* sys = AnimationSystem::current()) sys->remove(this);
}

// Only switches the state; callers apply the new clip themselves. settled_ and lastDriver_ are
// reset so that the first apply writes: the driver is clamped to 0..1 and so differs from -1.
void Animator::enter(int state, double now) {
    state_ = state;
    enteredAt_ = now;
    settled_ = false;
    lastDriver_ = -1;
    engine().record("anim", gameObject().path() + " enter " + ctrl_->states[static_cast<size_t>(state)].name);
}

namespace {
bool testsBool(const AnimatorCondition& c) {
    return c.op == AnimatorCondition::Op::IsTrue || c.op == AnimatorCondition::Op::IsFalse;
}
}  // namespace

// Flattens the conditions of all transitions into one list of value pointers: transitions with 2,
// 0 and 3 conditions start at 0, 2 and 2. Pointers into a std::map stay valid while other entries
// are added, so values changed by setBool and setFloat are seen without another lookup.
void Animator::findConditionValues() {
    conditionValues_.clear();
    conditionsFrom_.clear();
    for (const AnimatorTransition& t : ctrl_->transitions) {
        conditionsFrom_.push_back(static_cast<uint32_t>(conditionValues_.size()));
        for (const AnimatorCondition& c : t.conditions) {
            const void* value = nullptr;
            if (testsBool(c)) {
                if (auto it = bools_.find(c.parameter); it != bools_.end()) value = &it->second;
            } else if (auto it = floats_.find(c.parameter); it != floats_.end()) {
                value = &it->second;
            }
            conditionValues_.push_back(value);
        }
    }
}

// Tests the conditions in order and stops at the first that fails; a transition with none holds.
// Entries still null are looked up again and filled in, which is why conditionValues_ is mutable.
bool Animator::conditionsHold(size_t i) const {
    const std::vector<AnimatorCondition>& conditions = ctrl_->transitions[i].conditions;
    const void** values = conditionValues_.data() + conditionsFrom_[i];
    for (size_t k = 0; k < conditions.size(); ++k) {
        const AnimatorCondition& c = conditions[k];
        using Op = AnimatorCondition::Op;
        const bool isBool = testsBool(c);
        if (!values[k]) {
            // Not set when last looked for: set since?
            if (isBool) {
                if (auto it = bools_.find(c.parameter); it != bools_.end()) values[k] = &it->second;
            } else if (auto it = floats_.find(c.parameter); it != floats_.end()) {
                values[k] = &it->second;
            }
        }
        // An unset parameter reads as false or 0, as getBool and getFloat give it.
        const bool b = isBool && values[k] && *static_cast<const bool*>(values[k]);
        const float f = !isBool && values[k] ? *static_cast<const float*>(values[k]) : 0.f;
        bool ok = false;
        switch (c.op) {
            case Op::IsTrue: ok = b; break;
            case Op::IsFalse: ok = !b; break;
            case Op::Less: ok = f < c.value; break;
            case Op::LessEqual: ok = f <= c.value; break;
            case Op::Greater: ok = f > c.value; break;
            case Op::GreaterEqual: ok = f >= c.value; break;
            case Op::Equal: ok = f == c.value; break;
            case Op::NotEqual: ok = f != c.value; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::advance(double now) {
    if (!playing()) return;
    // One transition a frame at most, the first in the controller's order that holds.
    for (size_t i = 0; i < ctrl_->transitions.size(); ++i) {
        const AnimatorTransition& t = ctrl_->transitions[i];
        // A transition from any state is skipped when its target is already playing; otherwise it
        // would restart that state on every frame its conditions hold.
        if (t.from >= 0 ? t.from != state_ : t.to == state_) continue;
        if (t.exitTime >= 0 && normalizedTime() < t.exitTime) continue;
        if (!conditionsHold(i)) continue;
        apply(now);  // the state being left shows its frame of now first: an exit time lands on the clip's end
        // Applying may have stopped this animator; entering a state now would mark it as playing
        // after it had left the system's list.
        if (!playing()) return;
        enter(t.to, now);
        break;
    }
    apply(now);
}

void Animator::apply(double now) {
    if (!playing() || settled_) return;
    const AnimatorState& s = ctrl_->states[static_cast<size_t>(state_)];
    if (!s.clip) {
        settled_ = true;
        return;
    }
    float t;
    if (!s.timeParameter.empty()) {
        float driver = std::clamp(getFloat(s.timeParameter), 0.0f, 1.0f);
        // An unchanged parameter gives the same sample, so absolute tracks need no rewrite;
        // relative ones must still follow other writers.
        if (driver == lastDriver_ && !s.clip->hasRelative) return;
        lastDriver_ = driver;
        t = driver * s.clip->length;
    } else {
        double played = (now - enteredAt_) * s.speed;
        t = s.clip->clipTime(played);
        // Marked before the tracks are written: this pass still writes the last frame, and later
        // calls return at once until the state or its time is set again.
        if (!s.clip->loop && played >= s.clip->length && !s.clip->hasRelative) settled_ = true;
    }
    for (const AnimationTrack& track : s.clip->tracks) {
        applyTrack(track, t);
        if (!playing()) return;  // a track hid the animator's own object
    }
}

// Finds the track's object on first use and again whenever the target is no longer valid, so an
// object that appears later at the path is picked up. The search repeats, but the fault is
// reported once.
Animator::Binding& Animator::binding(const AnimationTrack& track) {
    Binding& b = bindings_[{track.path, static_cast<int>(track.property)}];
    if (!b.resolved || !b.target.valid()) {
        b.resolved = true;
        b.target = track.path.empty() ? object() : gameObject().find(track.path);
        if (!b.target.valid() && !b.faulted) {
            b.faulted = true;
            reportSceneFault("Animator on " + gameObject().path() + ": no object at " + quoteText(track.path));
        }
    }
    return b;
}

void Animator::applyTrack(const AnimationTrack& track, float t) {
    Binding& b = binding(track);
    GameObject* o = b.target.get();
    if (!o) return;
    glm::vec4 v = track.sample(t);
    auto fault = [&](const char* what) {
        if (b.faulted) return;
        b.faulted = true;
        reportSceneFault("Animator on " + gameObject().path() + ": " + o->path() + " has no " + what);
    };
    // Relative tracks: the base is what the object holds unless it still holds what we wrote last,
    // so another writer's value becomes the new base and ours never piles up on itself.
    auto combine3 = [&](glm::vec3 current, bool multiply) {
        glm::vec3 written(b.written);
        // With base 5 and an offset of 2 the object gets 7. Next frame 7 is still ours, so an
        // offset of 3 gives 8; had other code moved it to 20, the base would become 20 and the
        // result 23.
        if (!b.wrote || !stillOurs(current, written)) b.base = glm::vec4(current, 0);
        glm::vec3 base(b.base);
        return multiply ? base * glm::vec3(v) : base + glm::vec3(v);
    };
    auto combine2 = [&](glm::vec2 current) {
        glm::vec2 written(b.written);
        if (!b.wrote || !stillOurs(current, written)) b.base = glm::vec4(current, 0, 0);
        return glm::vec2(b.base) + glm::vec2(v);
    };
    switch (track.property) {
        case TrackProperty::Position: {
            glm::vec3 p = track.relative ? combine3(o->localPosition(), false) : glm::vec3(v);
            if (p != o->localPosition()) o->setLocalPosition(p);
            // Read back from the object, so the next comparison is with what it really holds after
            // the write.
            b.written = glm::vec4(o->localPosition(), 0);
            break;
        }
        case TrackProperty::Rotation: {
            glm::quat q = fromEuler(glm::vec3(v));
            if (track.relative) {
                if (!b.wrote || !stillOurs(o->localRotation(), b.writtenRotation)) b.baseRotation = o->localRotation();
                // The offset is the right-hand factor, so it turns about the axes of the base
                // rotation.
                q = b.baseRotation * q;
            }
            if (q != o->localRotation()) o->setLocalRotation(q);
            b.writtenRotation = o->localRotation();
            break;
        }
        case TrackProperty::Scale: {
            glm::vec3 s = track.relative ? combine3(o->localScale(), true) : glm::vec3(v);
            if (s != o->localScale()) o->setLocalScale(s);
            b.written = glm::vec4(o->localScale(), 0);
            break;
        }
        case TrackProperty::AnchoredPosition:
        case TrackProperty::SizeDelta: {
            auto* rt = o->getComponent<RectTransform>();
            if (!rt) return fault("RectTransform");
            glm::vec2& field = track.property == TrackProperty::AnchoredPosition ? rt->anchoredPosition : rt->sizeDelta;
            field = track.relative ? combine2(field) : glm::vec2(v);
            b.written = glm::vec4(field, 0, 0);
            break;
        }
        case TrackProperty::ImageColor:
        case TrackProperty::ImageAlpha: {
            auto* img = o->getComponent<Image>();
            if (!img) return fault("Image");
            if (track.property == TrackProperty::ImageColor) img->color = v;
            else img->color.w = v.x;
            break;
        }
        case TrackProperty::TextColor:
        case TrackProperty::TextAlpha: {
            auto* text = o->getComponent<Text>();
            if (!text) return fault("Text");
            if (track.property == TrackProperty::TextColor) text->color = v;
            else text->color.w = v.x;
            break;
        }
        // The sample is a float, so a track running between 0 and 1 switches where it passes 0.5.
        case TrackProperty::Active: o->setActive(v.x > 0.5f); break;
    }
    // Not reached when a component is missing; until the first write, relative tracks take the
    // object's present value as their base.
    b.wrote = true;
}

STOPLINE_ENGINE_COMPONENT(Animator) {
    t.field("controller", &Animator::controller)
        .property("state", &Animator::getState, &Animator::setState)
        .property("stateTime", &Animator::getStateTime, &Animator::setStateTime);
}

}  // namespace stopline
