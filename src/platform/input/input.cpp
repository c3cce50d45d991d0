/*
 * Takes pointers, keys, pad values and direct calls on controls, writes them as text lines, and
 * turns them into handler calls, listener events and per-frame readings. Pointer input runs from
 * window to reference coordinates, is told as a line, and then goes through press, move or
 * release, which find the target object and call its handlers before the listeners. apply() reads
 * such a line back and enters through the same methods. Movement and presses pile up in the
 * pointer list until beforeUpdate turns them into the frame's touches and delta. Handlers may
 * change objects, pointers and listeners at any point, so state is held by id or handle and looked
 * up again after calling out.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/physics/physics_components.h"
#include "platform/ui/ui_components.h"
#include "platform/scene/type_registry.h"
#include "platform/core/trace.h"

namespace stopline {

namespace {

// The comma expression lets the registration run as a side effect of initialising this constant.
[[maybe_unused]] const bool registered = (registerEngineSystem(
    50, [](Engine& e) -> std::unique_ptr<EngineSystem> { return std::make_unique<Input>(e); }), true);

std::string lower(std::string s) {
    // tolower is undefined for negative values, so the character goes through unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool pointerTriggerAllows(const GameObject& o) {
    // A drive control hears the player through its object's pointer trigger when there is one, so
    // switching that trigger off takes the control out of the player's hands.
    const PointerTrigger* pt = o.getComponent<PointerTrigger>();
    return !pt || pt->isActiveAndEnabled();
}

// Takes pointer events: the first object from `o` upwards with a handler.
bool handles(const GameObject& o) { return takesPointerEvents(o); }

// A null `o` gives null, so a hit test that found nothing can be passed straight in.
GameObject* handlerFrom(GameObject* o) {
    for (GameObject* a = o; a; a = a->parent())
        if (handles(*a)) return a;
    return nullptr;
}

template <class F>
void forEachActive(GameObject& o, F&& fn) {
    // Handlers may change the object: look components up by index each time.
    ObjectId id = o.id();
    // The walk ends when the object or the engine is gone. The size is read again on each round,
    // so a component that a handler appends is reached too.
    for (size_t i = 0;; ++i) {
        GameObject* g = Engine::current() ? Engine::current()->get(id) : nullptr;
        if (!g || i >= g->components().size()) return;
        Component* c = g->components()[i].get();
        if (c->isActiveAndEnabled()) fn(c);
    }
}

void sendDown(GameObject& target) {
    forEachActive(target, [&](Component* c) {
        if (auto* pt = componentAs<PointerTrigger>(c)) {
            // Set before the handlers run, so they already see the trigger as held.
            pt->held = true;
            fireAll(pt->onPointerDown);
        } else if (auto* dc = componentAs<DriveControl>(c)) {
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
    // A zero or negative size keeps the previous one, since windowToReference divides by both
    // sides.
    if (width > 0 && height > 0) screen_ = {width, height};
}

glm::vec2 Input::windowToReference(float x, float y) const {
    // Window y grows downwards and reference y upwards: window y 0 becomes kReferenceHeight, and
    // the bottom edge becomes 0.
    return {x * kReferenceWidth / static_cast<float>(screen_.x),
            (static_cast<float>(screen_.y) - y) * kReferenceHeight / static_cast<float>(screen_.y)};
}

glm::vec2 Input::referenceToWindow(glm::vec2 r) const {
    return {r.x * static_cast<float>(screen_.x) / kReferenceWidth,
            static_cast<float>(screen_.y) - r.y * static_cast<float>(screen_.y) / kReferenceHeight};
}

// ---------------------------------------------------------------- feeding

void Input::pointerDown(float x, float y) { referencePointerDown(windowToReference(x, y)); }
void Input::pointerMove(float x, float y) { referencePointerMove(windowToReference(x, y)); }
void Input::pointerUp(float x, float y) { referencePointerUp(windowToReference(x, y)); }
void Input::pointerDown(int id, float x, float y) { referencePointerDown(id, windowToReference(x, y)); }
void Input::pointerMove(int id, float x, float y) { referencePointerMove(id, windowToReference(x, y)); }
void Input::pointerUp(int id, float x, float y) { referencePointerUp(id, windowToReference(x, y)); }
void Input::referencePointerDown(glm::vec2 p) { referencePointerDown(0, p); }
void Input::referencePointerMove(glm::vec2 p) { referencePointerMove(0, p); }
void Input::referencePointerUp(glm::vec2 p) { referencePointerUp(0, p); }
// Recorded as the input boundary's lines: pointer 0 as "down X Y" (as always), a finger with its id
// after the word ("down#2 X Y").
static std::string pointerWord(const char* word, int id) { return id == 0 ? word : std::string(word) + "#" + std::to_string(id); }
void Input::referencePointerDown(int id, glm::vec2 p) {
    // Told before press() acts, so lines made by the handlers it calls come after this one.
    // formatFloat keeps the exact float, so a line read back hits the same point.
    tell(pointerWord("down", id) + " " + formatFloat(p.x) + " " + formatFloat(p.y));
    press(id, p);
}
void Input::referencePointerMove(int id, glm::vec2 p) {
    tell(pointerWord("move", id) + " " + formatFloat(p.x) + " " + formatFloat(p.y));
    move(id, p);
}
void Input::referencePointerUp(int id, glm::vec2 p) {
    tell(pointerWord("up", id) + " " + formatFloat(p.x) + " " + formatFloat(p.y));
    release(id, p);
}

// Finds a pointer or makes it on first sight. The push_back can move the list, so a reference from
// here holds only until another pointer may have been added.
Input::Pointer& Input::pointer(int id) {
    for (Pointer& ptr : pointers_)
        if (ptr.id == id) return ptr;
    Pointer ptr;
    ptr.id = id;
    pointers_.push_back(ptr);
    return pointers_.back();
}

// The first held pointer wins, then the one used last, then the origin when neither is in the
// list.
glm::vec2 Input::pointerPosition() const {
    for (const Pointer& ptr : pointers_)
        if (ptr.held) return ptr.position;
    for (const Pointer& ptr : pointers_)
        if (ptr.id == lastPointer_) return ptr.position;
    return glm::vec2(0);
}

bool Input::pointerHeld(int id) const {
    for (const Pointer& ptr : pointers_)
        if (ptr.id == id) return ptr.held;
    return false;
}

int Input::heldCount() const {
    int n = 0;
    for (const Pointer& ptr : pointers_) n += ptr.held ? 1 : 0;
    return n;
}

void Input::key(const std::string& name, bool down) {
    std::string k = lower(name);
    tell("key " + quoteText(k) + (down ? " 1" : " 0"));
    // Noted before the submit button is pressed, so its handlers already read the new axis state.
    noteAxisKey(k, down);
    if (down) {
        // A key that repeats while held is already in the set, so holding return submits once.
        const bool pressedNow = keys_.insert(k).second;
        if (pressedNow && (k == "return" || k == "space")) pressSubmitButton();
    } else {
        keys_.erase(k);
    }
}

// Clicks at most one button: the last in the engine's order that is active, interactable and
// marked for the submit key.
void Input::pressSubmitButton() {
    Button* top = nullptr;
    for (Component* c : engine_.componentsOfType(Button::kTypeName)) {
        auto* b = static_cast<Button*>(c);
        if (b->submitKey && b->interactable && b->isActiveAndEnabled() && b->gameObject().activeInHierarchy()) top = b;
    }
    if (top) top->click();
}

void Input::releaseAll() {
    tell("release");
    keys_.clear();
    std::fill(std::begin(axisKeys_), std::end(axisKeys_), false);
    analog_ = {};
    // Copied out first, since release() calls handlers that may change pointers_. A pointer that
    // one of them has already let go is skipped by release() itself.
    std::vector<std::pair<int, glm::vec2>> held;
    for (const Pointer& ptr : pointers_)
        if (ptr.held) held.emplace_back(ptr.id, ptr.position);
    for (auto& [id, at] : held) release(id, at);
}

// The handlers these call may feed pointers too, which can move the list: each step looks its
// pointer up again after calling out.
void Input::press(int id, glm::vec2 p) {
    // A NaN or infinity would stay in position and pendingDelta and spoil the deltas that follow.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    lastPointer_ = id;
    if (pointer(id).held) release(id, pointer(id).position);  // a second press without a release: end the first
    Pointer& ptr = pointer(id);
    // A new finger that lands at (300, 200) starts there with a delta of 0 instead of a jump from
    // its initial position. Pointer 0 is left out, so its jump counts as movement.
    if (ptr.fresh && id != 0) ptr.position = p;
    ptr.fresh = false;
    ptr.pendingDelta += p - ptr.position;
    ptr.position = p;
    ptr.held = true;
    ptr.dragging = false;
    ptr.pressedAt = p;
    // Remembers the press until beforeUpdate, even if the pointer is up again by then.
    ptr.downSinceFrame = true;
    GameObject* target = handlerFrom(hitTest(p));
    // Kept as an id, since the handlers called below may destroy the object. The copy in targetId
    // is for notify, when `ptr` may no longer be valid.
    ptr.pressTarget = target ? target->id() : ObjectId{};
    const ObjectId targetId = ptr.pressTarget;
    if (target) sendDown(*target);
    // Listeners are told even when nothing was hit; the target is then a null id.
    notify(PointerEventKind::Down, p, targetId, id);
}

void Input::move(int id, glm::vec2 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    lastPointer_ = id;
    Pointer& ptr = pointer(id);
    if (ptr.fresh && id != 0) ptr.position = p;  // a finger first seen moving starts there
    // Adds up over all moves between two frames; beforeUpdate reads and clears it.
    ptr.pendingDelta += p - ptr.position;
    ptr.position = p;
    // An unheld pointer only hovers: its position and delta change, but no handler or listener
    // hears of it.
    if (!ptr.held) return;
    const ObjectId targetId = ptr.pressTarget;
    const glm::vec2 pressedAt = ptr.pressedAt;
    GameObject* target = engine_.get(targetId);
    // Measured from where the press went down, not from the last position, so slow creeping still
    // adds up to a drag. Once begun, the drag lasts until the release, even if the pointer comes
    // back. The move that begins it also sends the first Drag.
    if (!ptr.dragging && glm::length(p - pressedAt) >= kDragThreshold) {
        ptr.dragging = true;
        if (target)
            forEachActive(*target, [&](Component* c) {
                if (auto* pt = componentAs<PointerTrigger>(c)) fireAll(pt->onBeginDrag);
            });
        notify(PointerEventKind::BeginDrag, p, targetId, id);
    }
    // Besides the moves below the threshold, this stops a drag whose pointer was released by a
    // handler of BeginDrag.
    if (!pointer(id).dragging) return;
    // Looked up again, because the BeginDrag handlers may have destroyed the target.
    if ((target = engine_.get(targetId)))
        forEachActive(*target, [&](Component* c) {
            // The wheel follows the sideways distance from the press: with a wheelTravel of 200
            // and a press at x 500, x 400 gives -0.5, and x 700 or beyond gives 1. The test for a
            // positive wheelTravel also guards the division.
            if (auto* pt = componentAs<PointerTrigger>(c)) fireAll(pt->onDrag);
            else if (auto* dc = componentAs<DriveControl>(c); dc && dc->pressed && dc->wheelTravel > 0)
                dc->wheel = std::clamp((p.x - pressedAt.x) / dc->wheelTravel, -1.0f, 1.0f);
        });
    notify(PointerEventKind::Drag, p, targetId, id);
}

void Input::release(int id, glm::vec2 p) {
    // Makes a second release of the same pointer do nothing, which matters when a handler has
    // already released it.
    if (!pointer(id).held) return;
    lastPointer_ = id;
    // Goes to the release point first, so that a drag covers the last stretch and may even begin
    // there.
    if (p != pointer(id).position) move(id, p);
    Pointer& ptr = pointer(id);
    // The pointer's state is cleared before any handler runs, with the target and the drag kept in
    // locals. A handler that releases this pointer again then returns at once, and the check for
    // other holders below does not count this one.
    ptr.held = false;
    ptr.upSinceFrame = true;
    const ObjectId targetId = ptr.pressTarget;
    ptr.pressTarget = {};
    const bool dragged = ptr.dragging;
    ptr.dragging = false;
    if (dragged) {
        if (GameObject* target = engine_.get(targetId))
            forEachActive(*target, [&](Component* c) {
                if (auto* pt = componentAs<PointerTrigger>(c)) fireAll(pt->onEndDrag);
            });
        notify(PointerEventKind::EndDrag, p, targetId, id);
    }
    // Another pointer still on the same control keeps it held.
    bool stillHeld = false;
    // The null test keeps two fingers on empty space from passing for two fingers on one control.
    for (const Pointer& other : pointers_)
        if (other.held && !targetId.isNull() && other.pressTarget == targetId) stillHeld = true;
    if (GameObject* target = engine_.get(targetId)) {
        // The release goes to where the press went down, whatever is under the pointer now; the
        // up comes even to a control switched off meanwhile, so nothing stays held.
        if (!stillHeld)
            for (auto& comp : target->components()) {
                // Only flags are written in this loop and no handler is called, so the component
                // list cannot change under it.
                if (auto* pt = componentAs<PointerTrigger>(comp.get())) pt->held = false;
                if (auto* dc = componentAs<DriveControl>(comp.get())) {
                    dc->pressed = false;
                    dc->wheel = 0;
                }
            }
        // Fired for each finger that lifts, even while another keeps the control held.
        forEachActive(*target, [&](Component* c) {
            if (auto* pt = componentAs<PointerTrigger>(c)) fireAll(pt->onPointerUp);
        });
        // A click is a press and a release on the same control.
        target = engine_.get(targetId);
        // The up handlers may have moved, hidden or destroyed things, so both the target and what
        // lies under the pointer are found afresh. The button is clicked directly and not through
        // Input::click, since the line of the release already leads here when it is applied.
        if (target && handlerFrom(hitTest(p)) == target)
            if (auto* b = target->getComponent<Button>()) b->click();
    }
    notify(PointerEventKind::Up, p, targetId, id);
}

void Input::notify(PointerEventKind kind, glm::vec2 p, ObjectId target, int pointerId) {
    PointerEvent ev{kind, p, target, pointerId};
    // A listener may remove itself (or others): walk a copy of the handles.
    std::vector<int> handles;
    // A listener added during the walk is not in this copy, so it hears from the next event on;
    // one removed meanwhile is not found below and is skipped.
    for (auto& [h, fn] : listeners_) handles.push_back(h);
    for (int h : handles) {
        auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](auto& l) { return l.first == h; });
        if (it == listeners_.end()) continue;
        // Called through a copy, since a listener that removes itself would destroy the function
        // while it runs.
        PointerListener fn = it->second;
        fn(ev);
    }
}

int Input::addListener(PointerListener fn) {
    // Handles count upwards, so a handle already removed does not come to mean a later listener.
    int h = nextListener_++;
    listeners_.emplace_back(h, std::move(fn));
    return h;
}

void Input::removeListener(int handle) {
    std::erase_if(listeners_, [&](auto& l) { return l.first == handle; });
}

// ---------------------------------------------------------------- other hands

void Input::analogDrive(float steer, float throttle, float brake) {
    // One bad value drops the whole call, and the last good state stays.
    if (!std::isfinite(steer) || !std::isfinite(throttle) || !std::isfinite(brake)) return;
    DriveInput next;
    // Throttle goes down to -1 for reverse, while brake has no negative side.
    next.steer = std::clamp(steer, -1.0f, 1.0f);
    next.throttle = std::clamp(throttle, -1.0f, 1.0f);
    next.brake = std::clamp(brake, 0.0f, 1.0f);
    // Compared after clamping: a steer of 1.3 followed by 1.7 is 1 both times and makes no second
    // line.
    if (next.steer == analog_.steer && next.throttle == analog_.throttle && next.brake == analog_.brake) return;
    tell("pad " + formatFloat(next.steer) + " " + formatFloat(next.throttle) + " " + formatFloat(next.brake));
    analog_ = next;
}

void Input::setSlider(Slider& slider, float value) {
    if (!std::isfinite(value)) return;
    // The line holds the value asked for, before setValue deals with it.
    tell("slider " + quoteText(slider.gameObject().path()) + " " + formatFloat(value));
    slider.setValue(value);
}

void Input::typeText(InputField& field, const std::string& text) {
    tell("text " + quoteText(field.gameObject().path()) + " " + quoteText(text));
    field.type(text);
}

void Input::click(Button& button) {
    // The path is read before the click, whose handlers may remove the button.
    tell("click " + quoteText(button.gameObject().path()));
    button.click();
}

namespace {
// Whether `path` is the object's path ("/" and the name of each object from the root down), name by
// name from the object up, without making the path.
bool spellsPath(const GameObject& o, std::string_view path) {
    // Works from the end of the path. For /Cars/Taxi, `end` is 10; Taxi matches at 6 and its slash
    // at 5, so `end` becomes 5; Cars matches at 1 and its slash at 0, so `end` becomes 0 and the
    // path is spelled in full.
    size_t end = path.size();
    for (const GameObject* a = &o; a; a = a->parent()) {
        const std::string& name = a->name;
        // The length test comes first, so neither subtraction can go below zero.
        if (end < name.size() + 1 || path.compare(end - name.size(), name.size(), name) != 0) return false;
        end -= name.size() + 1;
        if (path[end] != '/') return false;
    }
    // Anything left over means that the path has more levels above than the object has parents.
    return end == 0;
}
}  // namespace

void Input::driveController(VehicleController& vc, float throttle, float brake, float steer) {
    // Equal values make no line, so a car driven steadily adds nothing to the record.
    if (vc.throttle == throttle && vc.brake == brake && vc.steer == steer) return;
    if (tap_) {
        // "drive <quoted path> <throttle> <brake> <steer>", made in a buffer kept for it (the autopilot
        // drives through here every frame).
        std::string& line = lineBuffer_;
        line.assign("drive ");
        const GameObject& car = vc.gameObject();
        // Checked on each call, since the car may differ from the last one or have been renamed or
        // moved to another parent. Only a mismatch builds and quotes the path again.
        if (!spellsPath(car, drivenPath_)) {
            drivenPath_ = car.path();
            drivenQuoted_.clear();
            appendQuoted(drivenQuoted_, drivenPath_);
        }
        line += drivenQuoted_;
        // Each of the three written as it was the last time its value had these bits (most frames
        // change one or two of them).
        struct Written {
            bool known = false;
            uint32_t bits = 0;
            std::string text;
        };
        // Indexed by position (throttle, brake, steer) and shared by all cars on the thread, which
        // works because an entry depends on nothing but the value's bits. Comparing bits keeps 0
        // and -0 apart, whose texts may differ.
        thread_local Written written[3];
        const float values[3] = {throttle, brake, steer};
        for (int i = 0; i < 3; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &values[i], sizeof bits);
            Written& w = written[i];
            if (!w.known || w.bits != bits) {
                w.text = formatFloat(values[i]);
                w.bits = bits;
                w.known = true;
            }
            line += ' ';
            line += w.text;
        }
        tap_(line);
    }
    // Set whether or not a tap is there; the tap only gets to see the line first.
    vc.throttle = throttle;
    vc.brake = brake;
    vc.steer = steer;
}

// Runs the operation on the first active component of the type. An unknown type or operation, or
// no active component, does nothing and leaves no line.
void Input::callOperation(const std::string& typeName, const std::string& operation) {
    const TypeInfo* type = TypeRegistry::instance().find(typeName);
    const OperationInfo* op = type ? type->operation(operation) : nullptr;
    if (!op) return;
    for (Component* c : engine_.componentsOfType(typeName))
        if (c->isActiveAndEnabled()) {
            tell("op " + quoteText(typeName) + " " + quoteText(operation));
            op->call(c, Value());
            // Returning here also means that the list is not walked on after the operation may
            // have changed it.
            return;
        }
}

// Writes the line that callOperation would, without calling anything.
void Input::recordOperation(const std::string& typeName, const std::string& operation) {
    tell("op " + quoteText(typeName) + " " + quoteText(operation));
}

void Input::applicationPause(bool paused) {
    tell(paused ? "pause 1" : "pause 0");
    engine_.applicationPause(paused);
}

namespace {

bool toFloat(const std::string& s, float& v) {
    char* end = nullptr;
    v = std::strtof(s.c_str(), &end);
    // The whole text has to be a finite number: an empty text, 12x, inf and nan are refused. `v`
    // is written even then.
    return !s.empty() && end && *end == '\0' && std::isfinite(v);
}

}  // namespace

// Reads one recorded line and feeds it through the public method for its kind, which tells the
// line again. `error` should come in empty, since the messages for a lacking component keep a text
// already there. True means that the line was understood, not that it changed anything.
bool Input::apply(const std::string& line, std::string& error) {
    std::vector<std::string> w;
    if (!splitQuotedWords(line, w) || w.empty()) {
        error = "unreadable input event";
        return false;
    }
    const std::string& kind = w[0];
    auto floats = [&](size_t from, size_t n, float* out) {
        // The count must match exactly, so a line with extra words is refused as well.
        if (w.size() != from + n) return false;
        for (size_t i = 0; i < n; ++i)
            if (!toFloat(w[from + i], out[i])) return false;
        return true;
    };
    auto object = [&](const std::string& path) -> GameObject* {
        GameObject* o = engine_.findByPath(path);
        if (!o) error = "no object " + path;
        return o;
    };
    float f[3];
    // A pointer: "down X Y" for pointer 0, "down#ID X Y" for a finger.
    const size_t hash = kind.find('#');
    // Without a # the search gives npos, and substr then takes the whole word.
    const std::string pointerKind = kind.substr(0, hash);
    if (pointerKind == "down" || pointerKind == "move" || pointerKind == "up") {
        int id = 0;
        if (hash != std::string::npos) {
            const std::string digits = kind.substr(hash + 1);
            // At most nine digits, so the number fits an int. An id of 0 is refused, since pointer
            // 0 is written without a number.
            if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos ||
                (id = std::atoi(digits.c_str())) == 0) {
                error = "bad pointer id in \"" + kind + "\"";
                return false;
            }
        }
        // With wrong coordinates the line matches no other kind either and ends as an unknown
        // input event.
        if (floats(1, 2, f)) {
            glm::vec2 p(f[0], f[1]);
            if (pointerKind == "down") referencePointerDown(id, p);
            else if (pointerKind == "move") referencePointerMove(id, p);
            else referencePointerUp(id, p);
            return true;
        }
    }
    if (kind == "key" && w.size() == 3 && (w[2] == "1" || w[2] == "0")) {
        key(w[1], w[2] == "1");
        return true;
    }
    if (kind == "release" && w.size() == 1) {
        releaseAll();
        return true;
    }
    if (kind == "pause" && w.size() == 2) {
        applicationPause(w[1] == "1");
        return true;
    }
    if (kind == "pad" && floats(1, 3, f)) {
        // The words run steer, throttle, brake here, but throttle, brake, steer on a drive line.
        analogDrive(f[0], f[1], f[2]);
        return true;
    }
    if (kind == "op" && w.size() == 3) {
        callOperation(w[1], w[2]);
        return true;
    }
    if (kind == "slider" && w.size() == 3 && floats(2, 1, f)) {
        GameObject* o = object(w[1]);
        Slider* s = o ? o->getComponent<Slider>() : nullptr;
        // The comma sets the message and then returns false. When object() found nothing, its own
        // message is kept; the text and click kinds do the same.
        if (!s) return error = error.empty() ? w[1] + " has no slider" : error, false;
        setSlider(*s, f[0]);
        return true;
    }
    if (kind == "text" && w.size() == 3) {
        GameObject* o = object(w[1]);
        InputField* fld = o ? o->getComponent<InputField>() : nullptr;
        if (!fld) return error = error.empty() ? w[1] + " has no input field" : error, false;
        typeText(*fld, w[2]);
        return true;
    }
    if (kind == "click" && w.size() == 2) {
        GameObject* o = object(w[1]);
        Button* b = o ? o->getComponent<Button>() : nullptr;
        if (!b) return error = error.empty() ? w[1] + " has no button" : error, false;
        click(*b);
        return true;
    }
    if (kind == "drive" && w.size() == 5 && floats(2, 3, f)) {
        GameObject* o = object(w[1]);
        VehicleController* vc = o ? o->getComponent<VehicleController>() : nullptr;
        if (!vc) return error = error.empty() ? w[1] + " has no vehicle controller" : error, false;
        driveController(*vc, f[0], f[1], f[2]);
        return true;
    }
    error = "unknown input event \"" + kind + "\"";
    return false;
}

// ---------------------------------------------------------------- reading

void Input::beforeUpdate() {
    // Turns what piled up since the last frame into readings that stay the same until the next
    // call.
    frameDelta_ = glm::vec2(0);
    touches_.clear();
    bool first = true;
    for (Pointer& ptr : pointers_) {
        // The first pointer in the list gives the mouse delta; after the reordering below that is
        // a held one if there is any.
        if (first) frameDelta_ = ptr.pendingDelta;
        first = false;
        if (ptr.held || ptr.upSinceFrame || ptr.downSinceFrame) {
            Touch t;
            t.fingerId = ptr.id;
            t.position = ptr.position;
            t.deltaPosition = ptr.pendingDelta;
            // Began is tested first, so a tap that goes down and up between two frames shows as a
            // single Began touch.
            if (ptr.downSinceFrame)
                t.phase = Touch::Phase::Began;
            else if (!ptr.held)
                t.phase = Touch::Phase::Ended;
            else
                t.phase = ptr.pendingDelta == glm::vec2(0) ? Touch::Phase::Stationary : Touch::Phase::Moved;
            touches_.push_back(t);
        }
        // Cleared once read, so that movement and presses count for one frame.
        ptr.pendingDelta = glm::vec2(0);
        ptr.downSinceFrame = ptr.upSinceFrame = false;
    }
    // Fingers that are up and told are forgotten; the mouse (pointer 0) stays, hovering. Held ones
    // come first, in the order they went down, so the first finger down stays touch 0.
    std::erase_if(pointers_, [](const Pointer& ptr) { return ptr.id != 0 && !ptr.held; });
    std::stable_partition(pointers_.begin(), pointers_.end(), [](const Pointer& ptr) { return ptr.held; });
}

Touch Input::touch(int index) const {
    // An index out of range gives a default Touch, so a caller need not ask for the count first.
    if (index < 0 || index >= touchCount()) return {};
    return touches_[static_cast<size_t>(index)];
}

bool Input::keyHeld(const std::string& name) const { return keys_.count(lower(name)) > 0; }

void Input::noteAxisKey(const std::string& k, bool down) {
    // The order must match the AxisKey values that axis() indexes with. The names are in lower
    // case, as key() passes them.
    static constexpr const char* kNames[kAxisKeys] = {"right", "d", "left", "a", "up", "w", "down", "s", "space"};
    for (int i = 0; i < kAxisKeys; ++i)
        if (k == kNames[i]) axisKeys_[i] = down;
}

// Names must match exactly, case included; an unknown one reads as 0.
Input::Axis Input::axisNamed(std::string_view name) {
    if (name == "Mouse X") return Axis::MouseX;
    if (name == "Mouse Y") return Axis::MouseY;
    if (name == "Horizontal") return Axis::Horizontal;
    if (name == "Vertical") return Axis::Vertical;
    if (name == "Brake") return Axis::Brake;
    return Axis::Unknown;
}

float Input::axis(const std::string& name) const { return axis(axisNamed(name)); }

float Input::axis(Axis a) const {
    // Two keys for one direction count once: right and d together give 1, while right and a cancel
    // to 0.
    auto held = [&](AxisKey x, AxisKey y) { return axisKeys_[x] || axisKeys_[y]; };
    switch (a) {
        case Axis::MouseX: return frameDelta_.x * kMouseAxisPerPixel;
        case Axis::MouseY: return frameDelta_.y * kMouseAxisPerPixel;
        case Axis::Horizontal: return (held(kRight, kD) ? 1.0f : 0.0f) - (held(kLeft, kA) ? 1.0f : 0.0f);
        case Axis::Vertical: return (held(kUp, kW) ? 1.0f : 0.0f) - (held(kDown, kS) ? 1.0f : 0.0f);
        case Axis::Brake: return axisKeys_[kSpace] ? 1.0f : 0.0f;
        case Axis::Unknown: break;
    }
    return 0;
}

DriveInput Input::driveInput() const {
    DriveInput in;
    // Left unclamped until the end, so that opposing sources cancel in full. With the right key
    // (1), a stick at -0.5 and the right arrow button (1), steer adds up to 1.5 and ends as 1.
    in.throttle = axis(Axis::Vertical) + analog_.throttle;
    in.brake = std::clamp(axis(Axis::Brake) + analog_.brake, 0.0f, 1.0f);
    in.steerKeys = axis(Axis::Horizontal);
    in.steer = in.steerKeys + analog_.steer;  // a stick is a wheel of its own: no gradual turning
    bool arrows = VehicleController::controlType == VehicleController::ControlType::ArrowButtons;
    for (DriveControl* c : controls_) {
        // A control switched off while pressed stops counting at once, though its flag stays until
        // the release.
        if (!c->pressed || !c->isActiveAndEnabled()) continue;
        // A reverse control replaces the throttle of keys and stick, while steering controls add
        // to theirs. The throttle role sets `pressed` and leaves the throttle value alone. Left
        // and right count only with arrow buttons, and the wheel only without them.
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
    // For show only: driveInput skips controls that are not pressed, so this position does not
    // come back as steering. A wheel in the player's hand is left alone.
    for (DriveControl* c : controls_)
        if (c->role == "wheel" && !c->pressed) c->wheel = position;
}

// ---------------------------------------------------------------- the UI event system

ScreenRect Input::screenRect(const GameObject& o) {
    // The laid-out rectangle is used when there is one, so the result follows what is on screen.
    if (Engine* e = Engine::current(); e && o.activeInHierarchy()) {
        const UiLayout& layout = UiLayout::of(*e);
        if (const UiElement* el = layout.find(o.id())) return el->rect;
    }
    return UiLayout::designRect(o);  // not drawn: where it sits on the bare screen
}

GameObject* Input::hitTest(glm::vec2 p) const {
    const UiLayout& layout = UiLayout::of(engine_);
    // A point on the banner hits nothing, so a press there does not reach the controls beneath it.
    bool onBanner = false;
    layout.hit(engine_, p, &onBanner);
    return onBanner ? nullptr : layout.topmost(engine_, p);
}

void Input::simulatePointerDown(GameObject& o) {
    // Acts on the object alone: no line is told, no listener hears of it, and no pointer is put on
    // the control that could lift from it later.
    sendDown(o);
}

// ---------------------------------------------------------------- lifecycle

void Input::controlWoke(DriveControl& c) {
    // A control that wakes again must not be listed twice, or driveInput would add its steering
    // twice.
    if (std::find(controls_.begin(), controls_.end(), &c) == controls_.end()) controls_.push_back(&c);
}

void Input::objectDestroyed(GameObject& o) {
    // The list holds plain pointers that driveInput and showKeySteer follow, so they have to go
    // along with the object.
    for (auto& comp : o.components())
        if (auto* dc = componentAs<DriveControl>(comp.get())) std::erase(controls_, dc);
}

// Later drags and the release still reach the listeners, but with a null target.
void Input::sceneLoaded() {
    // What the presses went down on is gone with the old scene; the fingers themselves are still down.
    for (Pointer& ptr : pointers_) ptr.pressTarget = {};
}

}  // namespace stopline
