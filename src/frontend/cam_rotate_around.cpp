/*
 * Keeps a camera on a sphere around its target, from a yaw `x`, a pitch `y` and a distance.
 * Pointer events do not move it: they only set or clear isDrag, which comes from the inherited
 * state, and only while CamStart() has opened the gate `camrotate`. lateUpdate() reads that flag
 * each frame, turns the angles by the input or by the idle orbit, and places the camera through
 * applyPose().
 */
#include "frontend/cam_rotate_around.h"

#include <cmath>

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/input/input.h"
#include "platform/physics/physics_components.h"

namespace stopline {

namespace {
constexpr float kClickSlop = 5;  // pixels: a release this close to the press on either axis is no drag
}  // namespace

// Takes off one full turn at most, then clamps. With limits -20 and 80, 370 becomes 10 and stays,
// while 800 becomes 440 and ends at 80.
float Cam_RotateAround::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    if (angle < min) return min;
    if (angle > max) return max;
    return angle;
}

// False on a platform that is not mobile, and when there is no input system.
bool Cam_RotateAround::severalTouches() const {
    Input* input = Input::current();
    return input && input->mobilePlatform() && input->touchCount() > 1;
}

void Cam_RotateAround::applyPose() {
    rotation = quatFromEulerDegrees(glm::vec3(y, x, 0));
    // Backs off by `distance` along the camera's own view axis, so the target stays in the centre
    // at any angle. The target must be bound: both callers test it first.
    position = rotation * glm::vec3(0, 0, -distance) + target->position();
    gameObject().setRotation(rotation);
    gameObject().setPosition(position);
}

void Cam_RotateAround::awake() {
    Input* input = Input::current();
    if (!input) return;
    // Pointer events anywhere on the screen, as they come; only a camera that is active hears them.
    listener_ = input->addListener([this](const PointerEvent& ev) {
        if (!isActiveAndEnabled()) return;
        switch (ev.kind) {
            case PointerEventKind::Down:
                pointerPressed(ev.position);
                break;
            case PointerEventKind::Drag:
                pointerDragged();
                break;
            case PointerEventKind::Up:
                pointerReleased(ev.position);
                break;
            case PointerEventKind::BeginDrag:
            case PointerEventKind::EndDrag:
                break;
        }
    });
}

void Cam_RotateAround::onDestroy() {
    // The listener captures `this`, so it must not outlive the component. A handle of 0 means none
    // was registered.
    if (Input* input = Input::current(); input && listener_) input->removeListener(listener_);
    listener_ = 0;
}

void Cam_RotateAround::start() {
    isDrag = false;
    camrotate = false;
    // The orbit goes on from the rotation the object has in the scene, so `x` and `y` set there
    // are replaced. The angles must be read before applyPose() writes a new rotation.
    glm::vec3 angles = gameObject().eulerAngles();
    x = angles.y;
    y = angles.x;
    if (auto* body = gameObject().getComponent<Rigidbody>())
        body->freezeRotationX = body->freezeRotationY = body->freezeRotationZ = true;
    if (target)
        applyPose();
    else
        reportSceneFault("Cam_RotateAround on " + gameObject().path() + " has no target");
}

void Cam_RotateAround::update() {
    if (severalTouches()) isDrag = false;
}

void Cam_RotateAround::lateUpdate() {
    if (!target) return;
    Input* input = Input::current();
    if (isDrag) {
        if (input && input->mobilePlatform()) {
            if (input->touchCount() > 0) {
                Touch t = input->touch(0);
                // With xSpeed 250 a finger that moves 10 pixels turns the camera by 10 * 250 *
                // 0.008 = 20 degrees.
                x += t.deltaPosition.x * xSpeed * 0.008f;
                y -= t.deltaPosition.y * ySpeed * 0.008f;
            }
        } else if (input) {
            x += input->axis(Input::Axis::MouseX) * xSpeed * 0.02f;
            y -= input->axis(Input::Axis::MouseY) * ySpeed * 0.02f;
        }
    } else {
        // Scaled by the frame time, so the orbit does not depend on the frame rate: rotationSpeed
        // 1 and xSpeed 250 give 5 degrees a second.
        x += rotationSpeed * (static_cast<float>(engine().deltaTime()) * xSpeed * 0.02f);
    }
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    applyPose();
}

void Cam_RotateAround::CamStart() {
    camrotate = true;
}
void Cam_RotateAround::CamEndt() {
    camrotate = false;
}

void Cam_RotateAround::pointerPressed(glm::vec2 at) {
    if (!camrotate) return;
    if (severalTouches()) isDrag = false;
    mouseDownPosition = glm::vec3(at, 0);
}

void Cam_RotateAround::pointerDragged() {
    if (!camrotate) return;
    if (severalTouches()) isDrag = false;
    // Ticks left from an earlier release would clear isDrag in the middle of this drag, so they
    // are cancelled before it is set.
    cancelInvoke("StartCounting");
    counter = 0;
    isDrag = true;
}

void Cam_RotateAround::pointerReleased(glm::vec2 at) {
    if (!camrotate) return;
    if (severalTouches()) isDrag = false;
    mouseUpPosition = glm::vec3(at, 0);
    // Measured from press to release, not along the way: 200 pixels sideways with 2 pixels of
    // height still counts as short of the slop.
    xMouseMoved = std::abs(mouseUpPosition.x - mouseDownPosition.x);
    yMouseMoved = std::abs(mouseUpPosition.y - mouseDownPosition.y);
    // Either axis short of the slop ends the drag at once; a longer drag coasts one tick more.
    if (xMouseMoved < kClickSlop || yMouseMoved < kClickSlop)
        isDrag = false;
    else
        invokeRepeating("StartCounting", 0.02, 0.02);
}

void Cam_RotateAround::StartCounting() {
    counter += static_cast<float>(engine().deltaTime());
    // A frame time of 0.016 passes the limit at the first tick. Nothing here stops the ticks; they
    // repeat until the next drag cancels them.
    if (counter > 0.01f) isDrag = false;
}

STOPLINE_COMPONENT(Cam_RotateAround) {
    t.field("target", &Cam_RotateAround::target)
        .field("distance", &Cam_RotateAround::distance)
        .field("xSpeed", &Cam_RotateAround::xSpeed)
        .field("ySpeed", &Cam_RotateAround::ySpeed)
        .field("yMinLimit", &Cam_RotateAround::yMinLimit)
        .field("yMaxLimit", &Cam_RotateAround::yMaxLimit)
        .field("rotationSpeed", &Cam_RotateAround::rotationSpeed)
        .field("x", &Cam_RotateAround::x)
        .field("y", &Cam_RotateAround::y)
        .field("position", &Cam_RotateAround::position)
        .field("camrotate", &Cam_RotateAround::camrotate)
        .field("counter", &Cam_RotateAround::counter)
        .field("mouseDownPosition", &Cam_RotateAround::mouseDownPosition)
        .field("mouseUpPosition", &Cam_RotateAround::mouseUpPosition)
        .field("xMouseMoved", &Cam_RotateAround::xMouseMoved)
        .field("yMouseMoved", &Cam_RotateAround::yMouseMoved)
        .op("CamStart", &Cam_RotateAround::CamStart)
        .op("CamEndt", &Cam_RotateAround::CamEndt)
        .invokable("StartCounting", &Cam_RotateAround::StartCounting);
}

}  // namespace stopline
