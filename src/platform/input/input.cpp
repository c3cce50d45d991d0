#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

#include "platform/physics/physics_components.h"
#include "platform/ui/ui_components.h"

namespace stopline {

namespace {

[[maybe_unused]] const bool registered = (registerEngineSystem(
    50, [](Engine& e) -> std::unique_ptr<EngineSystem> { return std::make_unique<Input>(e); }), true);

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

ScreenRect fullScreen() { return {{0, 0}, {Input::kReferenceWidth, Input::kReferenceHeight}}; }

ScreenRect placeIn(const GameObject& o, const ScreenRect& parent) {
    if (o.getComponent<Canvas>()) return fullScreen();  // a screen-space canvas covers the screen
    const RectTransform* rt = o.getComponent<RectTransform>();
    if (!rt) return parent;
    glm::vec2 psize = parent.max - parent.min;
    glm::vec2 amin = parent.min + rt->anchorMin * psize;
    glm::vec2 amax = parent.min + rt->anchorMax * psize;
    glm::vec2 size = (amax - amin) + rt->sizeDelta;
    size *= glm::vec2(o.localScale.x, o.localScale.y);
    glm::vec2 pivotAt = amin + (amax - amin) * rt->pivot + rt->anchoredPosition;
    ScreenRect r;
    r.min = pivotAt - size * rt->pivot;
    r.max = r.min + size;
    if (r.max.x < r.min.x) std::swap(r.min.x, r.max.x);
    if (r.max.y < r.min.y) std::swap(r.min.y, r.max.y);
    return r;
}

bool pointerTriggerAllows(const GameObject& o) {
    // A drive control hears the player through its object's pointer trigger when there is one, so
    // switching that trigger off takes the control out of the player's hands.
    const PointerTrigger* pt = o.getComponent<PointerTrigger>();
    return !pt || pt->isActiveAndEnabled();
}

// Takes pointer events: the first object from `o` upwards with a handler.
bool handles(const GameObject& o) { return takesPointerEvents(o); }

GameObject* handlerFrom(GameObject* o) {
    for (GameObject* a = o; a; a = a->parent())
        if (handles(*a)) return a;
    return nullptr;
}

template <class F>
void forEachActive(GameObject& o, F&& fn) {
    // Handlers may change the object: look components up by index each time.
    ObjectId id = o.id();
    for (size_t i = 0;; ++i) {
        GameObject* g = Engine::current() ? Engine::current()->get(id) : nullptr;
        if (!g || i >= g->components().size()) return;
        Component* c = g->components()[i].get();
        if (c->isActiveAndEnabled()) fn(c);
    }
}

void sendDown(GameObject& target) {
    forEachActive(target, [&](Component* c) {
        if (auto* pt = dynamic_cast<PointerTrigger*>(c)) {
            pt->held = true;
            fireAll(pt->onPointerDown);
        } else if (auto* dc = dynamic_cast<DriveControl*>(c)) {
            if (pointerTriggerAllows(target)) dc->pressed = true;
        }
    });
}

}  // namespace

Input::Input(Engine& e) : engine_(e) {}

Input* Input::current() {
    Engine* e = Engine::current();
    return e ? e->system<Input>() : nullptr;
}

// ---------------------------------------------------------------- coordinates

void Input::setScreenSize(int width, int height) {
    if (width > 0 && height > 0) screen_ = {width, height};
}

glm::vec2 Input::windowToReference(float x, float y) const {
    return {x * kReferenceWidth / static_cast<float>(screen_.x),
            (static_cast<float>(screen_.y) - y) * kReferenceHeight / static_cast<float>(screen_.y)};
}

glm::vec2 Input::referenceToWindow(glm::vec2 r) const {
    return {r.x * static_cast<float>(screen_.x) / kReferenceWidth,
            static_cast<float>(screen_.y) - r.y * static_cast<float>(screen_.y) / kReferenceHeight};
}

// ---------------------------------------------------------------- feeding

void Input::pointerDown(float x, float y) { press(windowToReference(x, y)); }
void Input::pointerMove(float x, float y) { move(windowToReference(x, y)); }
void Input::pointerUp(float x, float y) { release(windowToReference(x, y)); }
void Input::referencePointerDown(glm::vec2 p) { press(p); }
void Input::referencePointerMove(glm::vec2 p) { move(p); }
void Input::referencePointerUp(glm::vec2 p) { release(p); }

void Input::key(const std::string& name, bool down) {
    std::string k = lower(name);
    if (down) {
        const bool pressedNow = keys_.insert(k).second;
        if (pressedNow && (k == "return" || k == "space")) pressSubmitButton();
    } else {
        keys_.erase(k);
    }
}

void Input::pressSubmitButton() {
    Button* top = nullptr;
    for (Component* c : engine_.componentsOfType(Button::kTypeName)) {
        auto* b = static_cast<Button*>(c);
        if (b->submitKey && b->interactable && b->isActiveAndEnabled() && b->gameObject().activeInHierarchy()) top = b;
    }
    if (top) top->click();
}

void Input::releaseAll() {
    keys_.clear();
    if (held_) release(pointer_);
}

void Input::press(glm::vec2 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (held_) release(pointer_);  // a second press without a release: end the first
    pendingDelta_ += p - pointer_;
    pointer_ = p;
    held_ = true;
    dragging_ = false;
    pressedAt_ = p;
    downSinceFrame_ = true;
    GameObject* target = handlerFrom(hitTest(p));
    pressTarget_ = target ? target->id() : ObjectId{};
    if (target) sendDown(*target);
    notify(PointerEventKind::Down, p, pressTarget_);
}

void Input::move(glm::vec2 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    pendingDelta_ += p - pointer_;
    pointer_ = p;
    if (!held_) return;
    GameObject* target = engine_.get(pressTarget_);
    if (!dragging_ && glm::length(p - pressedAt_) >= kDragThreshold) {
        dragging_ = true;
        if (target)
            forEachActive(*target, [&](Component* c) {
                if (auto* pt = dynamic_cast<PointerTrigger*>(c)) fireAll(pt->onBeginDrag);
            });
        notify(PointerEventKind::BeginDrag, p, pressTarget_);
    }
    if (!dragging_) return;
    if ((target = engine_.get(pressTarget_)))
        forEachActive(*target, [&](Component* c) {
            if (auto* pt = dynamic_cast<PointerTrigger*>(c)) fireAll(pt->onDrag);
            else if (auto* dc = dynamic_cast<DriveControl*>(c); dc && dc->pressed && dc->wheelTravel > 0)
                dc->wheel = std::clamp((p.x - pressedAt_.x) / dc->wheelTravel, -1.0f, 1.0f);
        });
    notify(PointerEventKind::Drag, p, pressTarget_);
}

void Input::release(glm::vec2 p) {
    if (!held_) return;
    if (p != pointer_) move(p);
    held_ = false;
    upSinceFrame_ = true;
    ObjectId targetId = pressTarget_;
    pressTarget_ = {};
    if (dragging_) {
        if (GameObject* target = engine_.get(targetId))
            forEachActive(*target, [&](Component* c) {
                if (auto* pt = dynamic_cast<PointerTrigger*>(c)) fireAll(pt->onEndDrag);
            });
        notify(PointerEventKind::EndDrag, p, targetId);
    }
    dragging_ = false;
    if (GameObject* target = engine_.get(targetId)) {
        // The release goes to where the press went down, whatever is under the pointer now; the
        // up comes even to a control switched off meanwhile, so nothing stays held.
        for (auto& comp : target->components()) {
            if (auto* pt = dynamic_cast<PointerTrigger*>(comp.get())) pt->held = false;
            if (auto* dc = dynamic_cast<DriveControl*>(comp.get())) {
                dc->pressed = false;
                dc->wheel = 0;
            }
        }
        forEachActive(*target, [&](Component* c) {
            if (auto* pt = dynamic_cast<PointerTrigger*>(c)) fireAll(pt->onPointerUp);
        });
        // A click is a press and a release on the same control.
        target = engine_.get(targetId);
        if (target && handlerFrom(hitTest(p)) == target)
            if (auto* b = target->getComponent<Button>()) b->click();
    }
    notify(PointerEventKind::Up, p, targetId);
}

void Input::notify(PointerEventKind kind, glm::vec2 p, ObjectId target) {
    PointerEvent ev{kind, p, target};
    // A listener may remove itself (or others): walk a copy of the handles.
    std::vector<int> handles;
    for (auto& [h, fn] : listeners_) handles.push_back(h);
    for (int h : handles) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](auto& l) { return l.first == h; });
        if (it == listeners_.end()) continue;
        PointerListener fn = it->second;
        fn(ev);
    }
}

int Input::addListener(PointerListener fn) {
    int h = nextListener_++;
    listeners_.emplace_back(h, std::move(fn));
    return h;
}

void Input::removeListener(int handle) {
    std::erase_if(listeners_, [&](auto& l) { return l.first == handle; });
}

// ---------------------------------------------------------------- reading

void Input::beforeUpdate() {
    frameDelta_ = pendingDelta_;
    pendingDelta_ = glm::vec2(0);
    touches_.clear();
    if (held_ || upSinceFrame_ || downSinceFrame_) {
        Touch t;
        t.position = pointer_;
        t.deltaPosition = frameDelta_;
        if (downSinceFrame_)
            t.phase = Touch::Phase::Began;
        else if (!held_)
            t.phase = Touch::Phase::Ended;
        else
            t.phase = frameDelta_ == glm::vec2(0) ? Touch::Phase::Stationary : Touch::Phase::Moved;
        touches_.push_back(t);
    }
    downSinceFrame_ = upSinceFrame_ = false;
}

Touch Input::touch(int index) const {
    if (index < 0 || index >= touchCount()) return {};
    return touches_[static_cast<size_t>(index)];
}

bool Input::keyHeld(const std::string& name) const { return keys_.count(lower(name)) > 0; }

float Input::axis(const std::string& name) const {
    auto held = [&](const char* a, const char* b) { return keyHeld(a) || keyHeld(b); };
    if (name == "Mouse X") return frameDelta_.x * kMouseAxisPerPixel;
    if (name == "Mouse Y") return frameDelta_.y * kMouseAxisPerPixel;
    if (name == "Horizontal") return (held("right", "d") ? 1.0f : 0.0f) - (held("left", "a") ? 1.0f : 0.0f);
    if (name == "Vertical") return (held("up", "w") ? 1.0f : 0.0f) - (held("down", "s") ? 1.0f : 0.0f);
    if (name == "Brake") return keyHeld("space") ? 1.0f : 0.0f;
    return 0;
}

DriveInput Input::driveInput() const {
    DriveInput in;
    in.throttle = axis("Vertical");
    in.brake = axis("Brake");
    in.steer = axis("Horizontal");
    in.steerKeys = in.steer;
    bool arrows = VehicleController::controlType == VehicleController::ControlType::ArrowButtons;
    for (DriveControl* c : controls_) {
        if (!c->pressed || !c->isActiveAndEnabled()) continue;
        const std::string& r = c->role;
        if (r == "throttle") in.pressed = true;
        else if (r == "brake") in.brake = 1;
        else if (r == "reverse") in.throttle = -1;
        else if (r == "left" && arrows) in.steer -= 1, in.steerKeys -= 1;
        else if (r == "right" && arrows) in.steer += 1, in.steerKeys += 1;
        else if (r == "wheel" && !arrows) in.steer += c->wheel;
    }
    in.throttle = std::clamp(in.throttle, -1.0f, 1.0f);
    in.steer = std::clamp(in.steer, -1.0f, 1.0f);
    in.steerKeys = std::clamp(in.steerKeys, -1.0f, 1.0f);
    return in;
}

void Input::showKeySteer(float position) {
    for (DriveControl* c : controls_)
        if (c->role == "wheel" && !c->pressed) c->wheel = position;
}

// ---------------------------------------------------------------- the UI event system

ScreenRect Input::screenRect(const GameObject& o) {
    if (Engine* e = Engine::current(); e && o.activeInHierarchy()) {
        UiLayout layout = UiLayout::of(*e);
        if (const UiElement* el = layout.find(o.id())) return el->rect;
    }
    std::vector<const GameObject*> chain;
    for (const GameObject* a = &o; a; a = a->parent()) chain.push_back(a);
    ScreenRect r = fullScreen();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) r = placeIn(**it, r);
    return r;
}

GameObject* Input::hitTest(glm::vec2 p) const {
    UiLayout layout = UiLayout::of(engine_);
    bool onBanner = false;
    layout.hit(engine_, p, &onBanner);
    return onBanner ? nullptr : layout.topmost(engine_, p);
}

void Input::simulatePointerDown(GameObject& o) {
    sendDown(o);
}

// ---------------------------------------------------------------- lifecycle

void Input::controlWoke(DriveControl& c) {
    if (std::find(controls_.begin(), controls_.end(), &c) == controls_.end()) controls_.push_back(&c);
}

void Input::objectDestroyed(GameObject& o) {
    for (auto& comp : o.components())
        if (auto* dc = dynamic_cast<DriveControl*>(comp.get())) std::erase(controls_, dc);
}

void Input::sceneLoaded() {
    // What the press went down on is gone with the old scene; the finger itself is still down.
    pressTarget_ = {};
}

}  // namespace stopline
