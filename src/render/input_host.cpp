/*
 * Routes host events (pointers, keys, text, focus) into the game. A pointer press goes first to
 * the ad overlays, then to sliders and text fields here, and last to the Input system, so an
 * earlier taker can stop it. While a field is being typed in, the text grows in interaction_ and
 * reaches the field only when endTyping keeps it. Losing focus pauses the game and drops any
 * slider drag. setViewSize must match the window, because UI positions are scaled by it.
 */
#include "render/input_host.h"

#include <algorithm>

#include "platform/input/input.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui_components.h"

namespace stopline::desktop {

namespace {

// Climbs from the object through its parents to the nearest active, enabled T, so a press on a
// label finds the button around it. A disabled component is passed over and the climb goes on; a
// null object gives null.
template <class T>
T* upFrom(GameObject* o) {
    for (GameObject* a = o; a; a = a->parent())
        if (auto* c = a->getComponent<T>(); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

// True for UTF-8 bytes of the form 10xxxxxx, which continue a character. In "é" (C3 A9) only A9
// matches.
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// Limits characters, not bytes, and cuts only where a character starts. With limit 2, "aéb" is cut
// at byte 3, where the third character begins, leaving "aé". Zero or less means no limit.
std::string InputHost::withinLimit(const std::string& text, int limit) {
    if (limit <= 0) return text;
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (!continuationByte(text[i]) && ++chars > static_cast<size_t>(limit)) return text.substr(0, i);
    return text;
}

// Drops unfinished typing without calling typingEnds or writing to the field. The pause state,
// view size and hooks stay.
void InputHost::reset() {
    overlays_ = AdOverlays{};
    interaction_ = UiInteraction{};
    draggingSlider_ = {};
    sliderPointer_ = -1;
    inEditor_ = false;
}

void InputHost::setViewSize(Engine& engine, float width, float height) {
    view_ = {std::max(1.0f, width), std::max(1.0f, height)};
    if (Input* in = engine.system<Input>())
        in->setScreenSize(std::max(1, static_cast<int>(width)), std::max(1, static_cast<int>(height)));
}

// Scales to the reference size and flips y: in a view 1000 high, y 250 becomes three quarters of
// the reference height. setViewSize keeps both divisors at 1 or more.
glm::vec2 InputHost::toReference(glm::vec2 at) const {
    return {at.x * Input::kReferenceWidth / view_.x, (view_.y - at.y) * Input::kReferenceHeight / view_.y};
}

bool InputHost::handle(Engine& engine, const HostEvent& e) {
    Input* in = engine.system<Input>();
    // Comes before the null check because pausing also works without an Input system.
    if (e.kind == HostEvent::Kind::Focus) return setFocus(engine, in, e.down);
    if (!in) return false;
    const bool finger = e.pointer != 0;
    switch (e.kind) {
        case HostEvent::Kind::PointerDown:
            // Set before the pause check, so even a dropped press updates the touch mode. A mouse
            // press leaves touch mode only if the rules say so.
            in->setMobilePlatform(finger || (in->mobilePlatform() && !rules_.mousePressEndsTouch));
            if (paused_ && rules_.pausedDropsPresses) return false;
            press(engine, *in, e.pointer, e.at);
            return true;
        case HostEvent::Kind::PointerMove:
            if (finger) in->setMobilePlatform(true);
            move(engine, *in, e.pointer, e.at);
            return true;
        case HostEvent::Kind::PointerUp:
            if (finger) in->setMobilePlatform(true);
            release(*in, e.pointer, e.at);
            return true;
        case HostEvent::Kind::Key:
            if (paused_ && rules_.pausedDropsPresses) return false;
            return key(engine, *in, e);
        case HostEvent::Kind::Text:
            if (paused_ && rules_.pausedDropsPresses) return false;
            if (!typing() || inEditor_) return false;
            interaction_.editText += e.text;
            if (InputField* f = typedField(engine)) interaction_.editText = withinLimit(interaction_.editText, f->characterLimit);
            return true;
        case HostEvent::Kind::Focus: break;
    }
    return false;
}

bool InputHost::setFocus(Engine& engine, Input* in, bool on) {
    // Already in the requested state, so a repeated focus event neither pauses nor resumes twice.
    if (paused_ == !on) return false;
    paused_ = !on;
    if (paused_) {
        draggingSlider_ = {};
        sliderPointer_ = -1;
        if (in) in->releaseAll();
    }
    // Recorded: a replay pauses where the player left.
    if (in) in->applicationPause(paused_);
    else engine.applicationPause(paused_);
    return true;
}

void InputHost::press(Engine& engine, Input& in, int id, glm::vec2 at) {
    const glm::vec2 ref = toReference(at);
    if (overlays_.press(engine, ref)) return;  // a modal ad or form takes the press
    // Runs before pointerDown, so text being typed is committed before Input sees the press.
    pressUi(engine, in, ref, id);
    in.pointerDown(id, at.x, at.y);
}

void InputHost::move(Engine& engine, Input& in, int id, glm::vec2 at) {
    if (overlays_.modal()) return;
    // The mouse moves without a press too; a finger is only there while it is down.
    if (id != 0 && !in.pointerHeld(id)) return;
    if (id == sliderPointer_) dragSlider(engine, &in, toReference(at));
    in.pointerMove(id, at.x, at.y);
}

void InputHost::release(Input& in, int id, glm::vec2 at) {
    if (id == sliderPointer_) {
        draggingSlider_ = {};
        sliderPointer_ = -1;
    }
    // A press taken by an overlay or dropped during a pause never reached Input, so its release is
    // not passed on either.
    if (in.pointerHeld(id)) in.pointerUp(id, at.x, at.y);
}

bool InputHost::key(Engine& engine, Input& in, const HostEvent& e) {
    if (inEditor_) return false;  // the platform's editor has the keys
    if (typing()) {
        if (!e.down) {
            if (in.keyHeld(e.name)) in.key(e.name, false);  // held before the field took the keys
            return true;
        }
        std::string& t = interaction_.editText;
        if (e.name == "Backspace" && !t.empty()) {
            // Steps back to the character's first byte, so that "é" loses both its bytes at once.
            size_t i = t.size() - 1;
            while (i > 0 && continuationByte(t[i])) --i;
            t.resize(i);
        } else if (e.name == "Return" || e.name == "Keypad Enter") {
            endTyping(engine, true);
        } else if (e.name == "Escape") {
            endTyping(engine, false);
        }
        // Every other key is swallowed too, so typing a letter does not also work the game's
        // controls.
        return true;
    }
    if (e.down && e.name == "Escape" && !e.repeat) {
        if (hooks_.pause) hooks_.pause(engine);
        return true;
    }
    if (e.repeat) return true;
    in.key(e.name, e.down);
    return true;
}

InputField* InputHost::typedField(Engine& engine) const {
    GameObject* o = engine.get(interaction_.focusedField);
    return o ? o->getComponent<InputField>() : nullptr;
}

void InputHost::editorText(Engine& engine, const std::string& text) {
    // The editor sends the whole text, which replaces editText, whereas Text events append to it.
    if (!inEditor_ || !typing()) return;
    InputField* f = typedField(engine);
    interaction_.editText = withinLimit(text, f ? f->characterLimit : 0);
}

void InputHost::endTyping(Engine& engine, bool keep) {
    if (!typing()) return;
    // Copied first, because the typing state is cleared before the hook runs and the field is
    // written.
    const ObjectId id = interaction_.focusedField;
    const std::string text = interaction_.editText;
    const bool inEditor = inEditor_;
    interaction_.focusedField = {};
    interaction_.editText.clear();
    inEditor_ = false;
    if (hooks_.typingEnds) hooks_.typingEnds(inEditor);
    if (!keep) return;
    if (GameObject* o = engine.get(id))
        if (auto* f = o->getComponent<InputField>()) {
            if (Input* in = engine.system<Input>()) in->typeText(*f, text);  // recorded
            else f->type(text);
        }
}

void InputHost::pressUi(Engine& engine, Input& in, glm::vec2 ref, int id) {
    GameObject* hit = in.hitTest(ref);
    Slider* slider = upFrom<Slider>(hit);
    InputField* field = upFrom<InputField>(hit);
    if (!slider && !field && drawn_) {
        // Sliders and fields without an image are not hit-tested by the input system: use where they were
        // drawn, unless what the input system hit lies above them (it is not one of their parents).
        for (auto it = drawn_->rbegin(); it != drawn_->rend(); ++it) {
            if (ref.x < it->min.x || ref.x > it->max.x || ref.y < it->min.y || ref.y > it->max.y) continue;
            GameObject* o = engine.get(it->object);
            bool covered = false;
            if (o && hit) {
                covered = true;
                for (GameObject* a = o; a; a = a->parent())
                    if (a == hit) covered = false;
            }
            if (o && !covered) {
                slider = it->kind == UiHit::Kind::Slider ? o->getComponent<Slider>() : nullptr;
                field = it->kind == UiHit::Kind::InputField ? o->getComponent<InputField>() : nullptr;
            }
            break;
        }
    }
    // Must come before the field branch below: pressing another field commits the old text and
    // starts the new one in the same press. Pressing the same field keeps typing.
    if (typing() && (!field || field->objectId() != interaction_.focusedField)) endTyping(engine, true);
    if (slider && slider->interactable) {
        draggingSlider_ = slider->objectId();
        sliderPointer_ = id;
        dragSlider(engine, &in, ref);
    } else if (field && field->interactable && !typing()) {
        interaction_.focusedField = field->objectId();
        interaction_.editText = field->text();
        // Without a hook, or when it returns false, the text comes from Key and Text events
        // instead.
        inEditor_ = hooks_.typingStarts && hooks_.typingStarts(*field, id);
    }
}

void InputHost::dragSlider(Engine& engine, Input* in, glm::vec2 ref) {
    GameObject* o = engine.get(draggingSlider_);
    auto* s = o ? o->getComponent<Slider>() : nullptr;
    if (!s) return;
    ScreenRect r = Input::screenRect(*o);
    // On a track from x 100 to 300, a pointer at 250 gives 0.75, so a 0 to 10 slider gets 7.5.
    // Beyond the ends it is clamped, and a track without width gives minValue.
    float k = r.max.x > r.min.x ? std::clamp((ref.x - r.min.x) / (r.max.x - r.min.x), 0.0f, 1.0f) : 0.0f;
    const float value = s->minValue + (s->maxValue - s->minValue) * k;
    if (in) in->setSlider(*s, value);  // recorded
    else s->setValue(value);
}

Button* InputHost::buttonAt(const Input& in, glm::vec2 reference) { return upFrom<Button>(in.hitTest(reference)); }

void InputHost::updatePressedLook(Engine& engine) {
    // Worked out afresh on each call, so a button loses its pressed look once the held pointer
    // slides off it.
    interaction_.pressed = {};
    if (Input* in = engine.system<Input>(); in && in->pointerHeld() && !overlays_.modal())
        if (Button* b = buttonAt(*in, in->pointerPosition())) interaction_.pressed = b->objectId();
}

}  // namespace stopline::desktop
