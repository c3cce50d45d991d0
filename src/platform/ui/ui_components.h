#pragma once
// User-interface state holders. The desktop backend draws them; the headless runner only keeps them.
#include <string>

#include "platform/core/color.h"
#include "platform/ui/event_binding.h"
#include "platform/scene/game_object.h"

namespace stopline {

// Where a UI object sits on the reference screen (1920 x 1080, origin bottom left): anchors in 0..1
// of the parent's rectangle, an offset and a size in reference pixels.
class RectTransform : public Component {
public:
    STOPLINE_TYPE_NAME(RectTransform);
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0, 0};
    glm::vec2 sizeDelta{100, 100};
};

class Text : public Component {
public:
    STOPLINE_TYPE_NAME(Text);
    const std::string& text() const { return text_; }
    std::string getText() const { return text_; }
    void setText(std::string s);
    Color color{1, 1, 1, 1};
    float fontSize = 36;
    int alignment = 1;  // 0 left, 1 centre, 2 right

private:
    std::string text_;
};

class Image : public Component {
public:
    STOPLINE_TYPE_NAME(Image);
    Sprite* sprite() const { return sprite_; }
    void setSprite(Sprite* s);
    Color color{1, 1, 1, 1};
    float fillAmount = 1.0f;
    bool raycastTarget = true;

private:
    Sprite* sprite_ = nullptr;
};

class Button : public Component {
public:
    STOPLINE_TYPE_NAME(Button);
    bool interactable = true;
    EventList onClick;
    // Return or Space presses it while it is on screen (a hint's OK): the topmost such button.
    bool submitKey = false;
    // A click as the player makes it: ignored when not interactable or not active in the hierarchy.
    bool click();
};

class Slider : public Component {
public:
    STOPLINE_TYPE_NAME(Slider);
    float minValue = 0;
    float maxValue = 1;
    bool interactable = true;
    EventList onValueChanged;  // events with "value": true receive the new value
    float value() const { return value_; }
    float getValue() const { return value_; }
    void setValue(float v);  // clamps, fires onValueChanged when it changed
    void setValueWithoutNotify(float v);

private:
    float value_ = 0;
};

class InputField : public Component {
public:
    STOPLINE_TYPE_NAME(InputField);
    bool interactable = true;
    int characterLimit = 0;  // 0: no limit
    std::string placeholder;
    EventList onValueChanged;
    EventList onEndEdit;
    const std::string& text() const { return text_; }
    std::string getText() const { return text_; }
    void setText(std::string s);  // sets the field as the game does, no events
    void type(const std::string& s);  // as the player types: events fire

private:
    std::string text_;
};

// Receives pointer presses, drags and releases on its UI object.
class PointerTrigger : public Component {
public:
    STOPLINE_TYPE_NAME(PointerTrigger);
    EventList onPointerDown;
    EventList onPointerUp;
    EventList onDrag;
    EventList onBeginDrag;
    EventList onEndDrag;
    bool held = false;  // a pointer went down here and has not come up
};

// A UI root: everything below it is drawn in screen space.
class Canvas : public Component {
public:
    STOPLINE_TYPE_NAME(Canvas);
    int sortOrder = 0;
    void awake() override;
    void onDestroy() override;
};

}  // namespace stopline
