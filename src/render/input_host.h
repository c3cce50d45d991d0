#pragma once
// What the desktop window and the web page share of the player's input: each front end turns its own
// platform's events (SDL's, the page's) into HostEvents, and the host does the rest the same way on
// both: pointer ids (the mouse is 0, each finger its own from 1 up), the modal ad overlays taking
// presses, the interface's sliders and text fields (typing, Backspace, Return keeps, Escape drops, a
// field's character limit), the game's keys (repeats dropped, Escape the level's pause), and the
// application pause when the game loses the player's attention (held keys and pointers come up).
//
// Everything reaches the game through Input, so that a recorded run has it: fingers as
// "down#ID" / "move#ID" / "up#ID", keys, typed text, slider drags, the pause. A finger's move or lift
// that Input never saw go down (a press a modal overlay took, a press while paused) is dropped: it
// would only leave a pointer in Input that no release ever ends. Likewise a key released while a
// field has the keys still reaches Input when Input holds that key (it was down before the field
// took the keys), and no other key does, so that typing leaves no key lines in the run.
//
// Positions are "input pixels": within the interface's 16:9 box, origin at its top left, y down (as
// Input's window calls take them); setViewSize() gives the box's size.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/object_id.h"
#include "render/ui_renderer.h"

namespace stopline {
class Button;
class Engine;
class Input;
class InputField;
}  // namespace stopline

namespace stopline::desktop {

// One event of the player's, in the host's terms.
struct HostEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, Key, Text, Focus };
    Kind kind = Kind::PointerMove;
    int pointer = 0;         // 0: the mouse; a finger: InputHost::fingerPointer()
    glm::vec2 at{0};         // input pixels
    std::string name;        // Key: as Input names keys ("Left", "Space", "Return", "Escape", "Backspace", "a")
    bool down = false;       // Key: going down; Focus: the game has the player's attention again
    bool repeat = false;     // Key: a held key's repeat
    std::string text;        // Text: typed characters, UTF-8

    static HostEvent pointerDown(int id, glm::vec2 at) { return pointerEvent(Kind::PointerDown, id, at); }
    static HostEvent pointerMove(int id, glm::vec2 at) { return pointerEvent(Kind::PointerMove, id, at); }
    static HostEvent pointerUp(int id, glm::vec2 at) { return pointerEvent(Kind::PointerUp, id, at); }
    static HostEvent key(std::string name, bool down, bool repeat = false) {
        HostEvent e;
        e.kind = Kind::Key;
        e.name = std::move(name);
        e.down = down;
        e.repeat = repeat;
        return e;
    }
    static HostEvent typed(std::string text) {
        HostEvent e;
        e.kind = Kind::Text;
        e.text = std::move(text);
        return e;
    }
    static HostEvent focus(bool on) {
        HostEvent e;
        e.kind = Kind::Focus;
        e.down = on;
        return e;
    }

private:
    static HostEvent pointerEvent(Kind kind, int id, glm::vec2 at) {
        HostEvent e;
        e.kind = kind;
        e.pointer = id;
        e.at = at;
        return e;
    }
};

class InputHost {
public:
    // Where the platforms differ.
    struct Rules {
        // A mouse press leaves the touch-screen mode (a desktop with a touch screen and a mouse); the
        // page keeps it, as a phone's browser may make mouse events of its own.
        bool mousePressEndsTouch = true;
        // While paused, presses, keys and text are dropped: the page runs no frames then, whereas the
        // desktop's first click into a window may come before the window's focus does.
        bool pausedDropsPresses = false;
    };
    struct Hooks {
        std::function<void(Engine&)> pause;  // the level's pause (Escape), recorded through Input
        // A field took the keys, pressed by `pointer`; true when the platform's own editor (a phone's
        // keyboard) types it, whose text then comes through editorText().
        std::function<bool(const InputField&, int pointer)> typingStarts;
        std::function<void(bool inEditor)> typingEnds;
    };

    explicit InputHost(Rules rules) : rules_(rules) {}
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // The interface's sliders and fields as last drawn (the renderer's hits), for those no image covers.
    void setDrawnControls(const std::vector<UiHit>* hits) { drawn_ = hits; }

    // A new engine: what the player was doing with the last one's interface is gone.
    void reset();
    // The interface box's size in window points (the page: CSS pixels); Input gets it too.
    void setViewSize(Engine& engine, float width, float height);
    glm::vec2 toReference(glm::vec2 at) const;

    // False when the event was dropped (no input system, or paused where that drops it). A focus
    // event is true only when it changed the pause.
    bool handle(Engine& engine, const HostEvent& e);
    // The platform's own editor's whole text now (the phone's keyboard), within the field's limit.
    void editorText(Engine& engine, const std::string& text);
    // The field being typed loses the keys: its text is kept (typed into it, recorded) or dropped.
    void endTyping(Engine& engine, bool keep);
    // The pressed look of the button under a held pointer, for drawing.
    void updatePressedLook(Engine& engine);
    // The button a press at a reference point would go to (the topmost hit, or a parent of it).
    static Button* buttonAt(const Input& in, glm::vec2 reference);

    bool paused() const { return paused_; }
    bool typing() const { return !interaction_.focusedField.isNull(); }
    bool typingInEditor() const { return inEditor_; }
    AdOverlays& overlays() { return overlays_; }
    const AdOverlays& overlays() const { return overlays_; }
    UiInteraction& interaction() { return interaction_; }
    const UiInteraction& interaction() const { return interaction_; }

    // A platform's finger number as a pointer id: 1 and up (0 is the mouse).
    static int fingerPointer(uint64_t finger) { return 1 + static_cast<int>(finger % 1000000); }
    // Text cut to `limit` characters (not bytes); no limit when it is 0 or less.
    static std::string withinLimit(const std::string& text, int limit);

private:
    void press(Engine& engine, Input& in, int id, glm::vec2 at);
    void move(Engine& engine, Input& in, int id, glm::vec2 at);
    void release(Input& in, int id, glm::vec2 at);
    bool key(Engine& engine, Input& in, const HostEvent& e);
    void pressUi(Engine& engine, Input& in, glm::vec2 ref, int id);
    void dragSlider(Engine& engine, Input* in, glm::vec2 ref);
    bool setFocus(Engine& engine, Input* in, bool on);
    InputField* typedField(Engine& engine) const;

    Rules rules_;
    Hooks hooks_;
    const std::vector<UiHit>* drawn_ = nullptr;
    AdOverlays overlays_;
    UiInteraction interaction_;
    glm::vec2 view_{1920, 1080};
    ObjectId draggingSlider_;
    int sliderPointer_ = -1;
    bool inEditor_ = false;
    bool paused_ = false;
};

}  // namespace stopline::desktop
