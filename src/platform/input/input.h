// Player input: pointers (the mouse, fingers: several at once, each read as a touch), keyboard axes,
// and the user-interface pointer events the pointers make.
//
// Pointers. Each has an id the feeder chooses; the calls without an id are pointer 0 (the mouse).
// Every pointer has its own press: a wheel can be held with one thumb while the other holds the
// pedal. Touches are listed in the order their pointers went down, so touch 0 is the finger that has
// been down longest; "Mouse X" / "Mouse Y" and pointerPosition() follow that first pointer.
//
// Coordinates. The game and the UI work on the reference screen: 1920 x 1080 pixels, origin at the
// bottom left, y up. The desktop backend feeds WINDOW pixels, origin at the top left, y down (as SDL
// reports them); setScreenSize() gives the window size and the reference screen is stretched over
// the whole window (x and y scale independently). windowToReference() and referenceToWindow() are
// the one conversion both sides use. Scenarios, tests and the autopilot feed reference pixels
// through the reference*() calls.
//
// Timing. Press, drag and release events reach the UI at once, inside the feeding call (the
// backend feeds between frames). Per-frame values (touch movement, "Mouse X" / "Mouse Y", touch
// phases) are taken at the start of each frame's update, from everything fed since the last frame.
//
// Recording. Everything the player does reaches the game through here (the pointer, keys, a gamepad's
// stick, slider drags, typed text, the autopilot's hands): each event is told to the tap as one line of
// text, which the run recorder keeps with its frame, and apply() performs such a line in a replay.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/engine.h"
#include "platform/ui/ui_layout.h"

namespace stopline {

class DriveControl;
class Button;
class Slider;
class InputField;
class VehicleController;

struct Touch {
    enum class Phase { Began, Moved, Stationary, Ended };
    int fingerId = 0;
    glm::vec2 position{0};       // reference pixels
    glm::vec2 deltaPosition{0};  // movement since the last frame, reference pixels
    Phase phase = Phase::Began;
};


// What the player asks of the car this frame, from the keys and the on-screen drive controls.
struct DriveInput {
    float throttle = 0;  // -1 .. 1
    float brake = 0;     // 0 .. 1
    float steer = 0;     // -1 .. 1, everything together
    float steerKeys = 0;  // the part of `steer` from keys and arrow buttons (-1, 0, 1): turned gradually
    bool pressed = false;  // a "throttle" drive control is held
};

enum class PointerEventKind { Down, BeginDrag, Drag, EndDrag, Up };

// What a pointer listener is told: the kind, the reference position and the object hit (the UI
// object the press went down on for drags and the release; empty when none).
struct PointerEvent {
    PointerEventKind kind = PointerEventKind::Down;
    glm::vec2 position{0};
    ObjectId target;
    int pointerId = 0;  // which pointer (0: the mouse or the only finger)
};

class Input : public EngineSystem {
public:
    static constexpr float kReferenceWidth = 1920.0f;
    static constexpr float kReferenceHeight = 1080.0f;
    static constexpr float kMouseAxisPerPixel = 0.1f;  // "Mouse X" / "Mouse Y" per reference pixel moved
    static constexpr float kDragThreshold = 10.0f;     // reference pixels before a press becomes a drag

    explicit Input(Engine& e);
    // The input system of the current engine (nullptr when no engine runs).
    static Input* current();

    // ---- fed by the desktop backend: window pixels, origin top left ----
    void setScreenSize(int width, int height);  // the window's size in pixels; default 1920 x 1080
    glm::ivec2 screenSize() const { return screen_; }
    void pointerDown(float x, float y);
    void pointerMove(float x, float y);  // with or without a press
    void pointerUp(float x, float y);
    // The same for pointer `id` (a finger): several may be down at once.
    void pointerDown(int id, float x, float y);
    void pointerMove(int id, float x, float y);
    void pointerUp(int id, float x, float y);
    // A key by name, any case: SDL's names work ("Left", "Right", "Up", "Down", "A", "D", "W", "S",
    // "Space", ...). Repeats of the same state are ignored. Return and Space going down also press the
    // topmost on-screen button marked `submitKey` (a hint's OK).
    void key(const std::string& name, bool down);
    void releaseAll();  // the window lost focus: keys and every pointer come up
    glm::vec2 windowToReference(float x, float y) const;
    glm::vec2 referenceToWindow(glm::vec2 reference) const;

    // ---- the same in reference pixels, origin bottom left (scenarios, tests, the autopilot) ----
    void referencePointerDown(glm::vec2 p);
    void referencePointerMove(glm::vec2 p);
    void referencePointerUp(glm::vec2 p);
    void referencePointerDown(int id, glm::vec2 p);
    void referencePointerMove(int id, glm::vec2 p);
    void referencePointerUp(int id, glm::vec2 p);

    // ---- the player's other hands: through here so that a recorded run can repeat them ----
    // A gamepad's stick and triggers (steer -1..1, throttle 0..1, brake 0..1); added to driveInput().
    void analogDrive(float steer, float throttle, float brake);
    void setSlider(Slider& slider, float value);        // a slider dragged to a value, its events fire
    void typeText(InputField& field, const std::string& text);  // text typed and committed to a field
    void click(Button& button);                         // a button pressed by a hand that needs no pointer
    // Throttle, brake and steering written to a car's controller (the autopilot's hands).
    void driveController(VehicleController& vc, float throttle, float brake, float steer);
    // A public operation with no argument on the first active instance of a component type (the
    // pause key and button).
    void callOperation(const std::string& typeName, const std::string& operation);
    // The same from our own code, typed: `fn` on the first active, enabled T, recorded under the
    // operation's registered name `operation` so that a replay (which calls by name) repeats it.
    template <class T>
    void callRecorded(void (T::*fn)(), const char* operation) {
        for (Component* c : engine_.componentsOfType(T::kTypeName))
            if (c->isActiveAndEnabled()) {
                recordOperation(T::kTypeName, operation);
                (static_cast<T*>(c)->*fn)();
                return;
            }
    }
    void recordOperation(const std::string& typeName, const std::string& operation);
    void applicationPause(bool paused);  // the window lost or got back the focus

    // ---- recording and replay ----
    // Every event above and every pointer, key and release event, as one line of text (reference
    // pixels, object paths), told to the tap as it is fed. apply() performs such a line.
    using Tap = std::function<void(const std::string& line)>;
    void setTap(Tap tap) { tap_ = std::move(tap); }
    bool apply(const std::string& line, std::string& error);

    // ---- read by the game ----
    int touchCount() const { return static_cast<int>(touches_.size()); }
    Touch touch(int index) const;  // a default touch for an index out of range
    // The first held pointer's place in reference pixels (else the last known place of the last one).
    glm::vec2 pointerPosition() const;
    bool pointerHeld() const { return heldCount() > 0; }  // any pointer
    bool pointerHeld(int id) const;                       // pointer `id`
    int heldCount() const;                                // pointers held down now
    // "Mouse X", "Mouse Y": this frame's pointer movement x kMouseAxisPerPixel (up and right positive).
    // "Horizontal" (left/right arrows, A/D), "Vertical" (up/down arrows, W/S): -1, 0 or 1.
    // "Brake" (space): 0 or 1. Unknown names read 0.
    float axis(const std::string& name) const;
    bool keyHeld(const std::string& name) const;
    // The same axes by number, for reads every frame: no text is compared or made.
    enum class Axis { MouseX, MouseY, Horizontal, Vertical, Brake, Unknown };
    static Axis axisNamed(std::string_view name);
    float axis(Axis a) const;
    // Keys and active DriveControls together, honouring VehicleController::controlType. The physics
    // system adds this to every active vehicle controller's own input.
    DriveInput driveInput() const;

    // Whether the game runs on a touch device (touches instead of a mouse). False on the desktop and
    // headless; tests may switch it.
    bool mobilePlatform() const { return mobile_; }
    void setMobilePlatform(bool on) { mobile_ = on; }

    // Every pointer event, whatever it hits, for components that act on drags anywhere (an orbit
    // camera). Returns a handle for removeListener; a listener must be removed before its owner goes.
    using PointerListener = std::function<void(const PointerEvent&)>;
    int addListener(PointerListener fn);
    void removeListener(int handle);
    size_t listenerCount() const { return listeners_.size(); }

    // ---- the user-interface event system ----
    // The topmost UI object under a reference point that takes pointer events (a PointerTrigger,
    // a Button or a DriveControl on an active object with a RectTransform, or an image that takes
    // rays), or nullptr; nullptr too where a banner lies. Topmost is the last drawn (UiLayout).
    GameObject* hitTest(glm::vec2 reference) const;
    // An object's rectangle on the reference screen as it is drawn this frame (UiLayout); for an
    // object that is not drawn, through its RectTransform and those above it on the bare screen.
    static ScreenRect screenRect(const GameObject& o);
    // One pointer-down event sent to an object as a press there would send it; no release follows.
    static void simulatePointerDown(GameObject& o);

    // The wheel on screen turns with the keys: released wheel controls show this position.
    void showKeySteer(float position);
    // Called by DriveControl when it wakes.
    void controlWoke(DriveControl& c);

    // Engine hooks.
    void beforeUpdate() override;
    void objectDestroyed(GameObject& o) override;
    void sceneLoaded() override;

private:
    struct Pointer {
        int id = 0;
        bool fresh = true;  // never pressed: a finger lands where it is, with no movement
        glm::vec2 position{0};
        bool held = false;
        bool dragging = false;
        glm::vec2 pressedAt{0};
        ObjectId pressTarget;  // where the held press went down
        // Fed since the last frame.
        glm::vec2 pendingDelta{0};
        bool downSinceFrame = false, upSinceFrame = false;
    };
    Pointer& pointer(int id);  // made on first use, kept in the order of their presses
    void press(int id, glm::vec2 p);
    void pressSubmitButton();
    void move(int id, glm::vec2 p);
    void release(int id, glm::vec2 p);
    void notify(PointerEventKind kind, glm::vec2 p, ObjectId target, int pointerId);

    Engine& engine_;
    glm::ivec2 screen_{1920, 1080};
    std::vector<Pointer> pointers_;  // pointer 0 stays; fingers go once their release was a touch
    int lastPointer_ = 0;            // the pointer fed last
    // Taken at the start of this frame: the first pointer's movement.
    glm::vec2 frameDelta_{0};
    std::vector<Touch> touches_;
    std::unordered_set<std::string> keys_;
    // The keys the axes read, held or not, kept beside keys_ (which has every key by its name).
    enum AxisKey { kRight, kD, kLeft, kA, kUp, kW, kDown, kS, kSpace, kAxisKeys };
    bool axisKeys_[kAxisKeys] = {};
    void noteAxisKey(const std::string& lowered, bool down);
    bool mobile_ = false;
    std::vector<DriveControl*> controls_;
    std::vector<std::pair<int, PointerListener>> listeners_;
    int nextListener_ = 1;
    DriveInput analog_;
    Tap tap_;
    std::string lineBuffer_;  // the drive line, made anew in it each time
    // The path of the car last driven and its quoted text, used again while its object's names
    // along the way still spell that path.
    std::string drivenPath_, drivenQuoted_;
    void tell(const std::string& line) {
        if (tap_) tap_(line);
    }
};

}  // namespace stopline
