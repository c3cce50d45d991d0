/*
 * Changes what the UI components hold and passes the news on. A new text or sprite on a live
 * object goes into the current engine's record, while clicks, slider moves and typed input run the
 * event lists of their component. Canvases report their waking and destruction to the layout code
 * instead. The blocks at the end tie names to members, and the properties among them go through
 * setters, so writes by name keep the clamping and recording.
 */
#include "platform/ui/ui_components.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/ui/ui_layout.h"

namespace stopline {

void Text::setText(std::string s) {
    // An unchanged text stops here, so the record gets an entry only for a real change.
    if (s == text_) return;
    text_ = std::move(s);
    if (Engine* e = Engine::current(); e && gameObject().isLive())
        e->record("text", gameObject().path() + " " + quoteText(text_));
}

void Image::setSprite(Sprite* s) {
    if (s == sprite_) return;
    sprite_ = s;
    if (Engine* e = Engine::current(); e && gameObject().isLive())
        e->record("sprite", gameObject().path() + " " + (s ? s->name : std::string("none")));
}

// The layout code keeps a raw pointer to the canvas from here on, so onDestroy must take it back
// before the component goes.
void Canvas::awake() { canvasAwoke(*this); }
void Canvas::onDestroy() { canvasDestroyed(*this); }

bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    fireAll(onClick);
    return true;
}

void Slider::setValue(float v) {
    // The limits may stand in either order, but std::clamp needs the lower one first: with
    // minValue 10 and maxValue 0, a value of 12 becomes 10.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (v == value_) return;
    // Stored before the event fires, so a handler that reads the slider sees the new value.
    value_ = v;
    fireAll(onValueChanged, Value(v));
}

void Slider::setValueWithoutNotify(float v) {
    value_ = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
}

void InputField::setText(std::string s) {
    if (characterLimit > 0 && static_cast<int>(s.size()) > characterLimit) s.resize(static_cast<size_t>(characterLimit));
    text_ = std::move(s);
}

void InputField::type(const std::string& s) {
    if (!interactable || !isActiveAndEnabled()) return;
    setText(s);
    // Sends text_ and not s, so handlers get the text after characterLimit has cut it: with a
    // limit of 3, abcd arrives as abc.
    fireAll(onValueChanged, Value(text_));
    fireAll(onEndEdit, Value(text_));
}

STOPLINE_ENGINE_COMPONENT(RectTransform) {
    t.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

STOPLINE_ENGINE_COMPONENT(Text) {
    t.property("text", &Text::getText, &Text::setText)
        .field("color", &Text::color)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment);
}

STOPLINE_ENGINE_COMPONENT(Image) {
    t.property("sprite", &Image::sprite, &Image::setSprite)
        .field("color", &Image::color)
        .field("fillAmount", &Image::fillAmount)
        .field("raycastTarget", &Image::raycastTarget);
}

STOPLINE_ENGINE_COMPONENT(Button) {
    t.field("interactable", &Button::interactable).field("onClick", &Button::onClick).field("submitKey", &Button::submitKey);
}

STOPLINE_ENGINE_COMPONENT(Slider) {
    t.field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("interactable", &Slider::interactable)
        .field("onValueChanged", &Slider::onValueChanged)
        .property("value", &Slider::getValue, &Slider::setValueWithoutNotify);
}

STOPLINE_ENGINE_COMPONENT(InputField) {
    t.field("interactable", &InputField::interactable)
        .field("characterLimit", &InputField::characterLimit)
        .field("placeholder", &InputField::placeholder)
        .field("onValueChanged", &InputField::onValueChanged)
        .field("onEndEdit", &InputField::onEndEdit)
        .property("text", &InputField::getText, &InputField::setText);
}

STOPLINE_ENGINE_COMPONENT(PointerTrigger) {
    t.field("onPointerDown", &PointerTrigger::onPointerDown)
        .field("onPointerUp", &PointerTrigger::onPointerUp)
        .field("onDrag", &PointerTrigger::onDrag)
        .field("onBeginDrag", &PointerTrigger::onBeginDrag)
        .field("onEndDrag", &PointerTrigger::onEndDrag);
}

STOPLINE_ENGINE_COMPONENT(Canvas) { t.field("sortOrder", &Canvas::sortOrder); }

}  // namespace stopline
