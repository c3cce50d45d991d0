#pragma once
// The autopilot: plays the loaded level as a player would. It presses the buttons a player presses
// (skip the intro, start the engine, fasten the seatbelt, confirm an instruction, slide the robot's
// bar) and drives the player car along the level's route: the level object's child "route", whose
// children are the points to pass, in order. Each frame it sets the car's VehicleController
// throttle, brake and steering; in the one-touch scene, where the game steers, it holds and lets go
// of the drive control as a finger would.
//
// The careful style keeps to the traffic rules the level teaches: it stays below the speed limits,
// stops on a stop line until the game lets it go, waits at red and yellow signals, slows down for a
// yield, gives way to whatever crosses its path, and parks in the bay. The reckless style breaks
// them: it never stops or yields, runs red lights (it waits for the red to do so), drives as fast as
// the car goes and through whatever is in its way. Route points tagged "careful" are passed only by
// the careful style and points tagged "reckless" only by the reckless one, so a level can offer the
// reckless driver its tempting short cut.
#include <memory>
#include <string>
#include <vector>

#include "app/autopilot_geometry.h"
#include "app/autopilot_witness.h"
#include "platform/scene/engine.h"

namespace stopline {

class BoxCollider;
class Button;
class Slider;
class VehicleController;
class Rigidbody;
class TrafficLights1;

enum class DrivingStyle { Careful, Reckless };

class Autopilot : public EngineSystem {
public:
    // Joins `engine` as one of its systems. The engine does not own it: the owner keeps it until the
    // engine is gone or removes it with detach().
    Autopilot(Engine& engine, DrivingStyle style);
    ~Autopilot() override;
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;
    void detach();

    DrivingStyle style() const { return style_; }
    // Drive with the keyboard's keys only (arrows and space, held or let go each frame), as a
    // player at a keyboard would, instead of setting throttle, brake and steering directly.
    void useKeyboard(bool on) { keyboard_ = on; }
    // What the car met so far, as the judge on it was told.
    const std::vector<WitnessedEvent>& witnessed() const;
    // What it does at the moment ("waiting at the red light" ...), for notes and failures.
    const std::string& activity() const { return activity_; }
    // The game has taken the car over at a finish.
    bool finishReached() const { return finished_; }

    // Engine hooks.
    void beforeUpdate() override;
    void sceneLoaded() override;
    void objectDestroyed(GameObject& o) override;
    void engineEnding() override;

private:
    enum class Scene { None, School, Parking, OneTouch };

    // A trigger zone of a rule on the route, and where the route meets it.
    struct Zone {
        ObjectRef object;
        BoxCollider* box = nullptr;
        std::string name;
        pilot::RoutePath::Span span;
        int signal = -1;   // index in signals_ for a signal's zones
        bool done = false; // a stop served
        double stoppedSince = -1;
    };
    struct Signal {
        ObjectRef light;  // the TrafficLights1 object
        std::vector<ObjectRef> red, yellow, green;
    };
    struct Obstacle {
        ObjectRef object;
        BoxCollider* box = nullptr;
        bool moving = false;
        std::vector<pilot::RoutePath::Span> spans;  // static ones: where they stand in the way
        pilot::RoutePath::SpanHull hull;             // of the spans
        glm::vec2 last{0};
        bool seen = false;
        double nextLook = 0;  // far away: not looked at again before then
    };
    struct Limit {
        float s = 0;
        float speed = 0;  // m/s
    };
    struct Press {
        Button* button = nullptr;
        ObjectRef object;
        bool wasVisible = false;
        double visibleSince = 0;
        bool pressed = false;
    };

    bool setUp();
    void findLevel();
    void readRoute();
    // One walk over the scene: rule zones and signals on the route, what stands or moves in the
    // way (things moved by a path follower or a body of their own are watched each frame), speed
    // signs, and the buttons, slider and drive control to work.
    void readScene();
    template <class Near>
    void readZone(GameObject& o, BoxCollider& box, const Near& nearRoute);
    void pressButtons();
    void slideRobot();
    void setSlider(Slider& s, float value);
    void driveCar();
    void driveOneTouch();
    void holdPedal(bool down);
    float allowedSpeed(float s, float v, float& stopAt);
    float obstacleLimit(float s, float v, float& stopAt);
    float steering(glm::vec2 pos, glm::vec2 heading, float s, float v) const;
    void readEvents();
    bool recoverFromCrash();
    bool controlsShown() const;
    void idle();
    // What the autopilot wants of the car: set directly, or pressed on the keys.
    void command(VehicleController& vc, float throttle, float brake, float steer);
    void pressKeys(VehicleController& vc, float throttle, float brake, float steer);

    Engine& engine_;
    DrivingStyle style_;
    bool keyboard_ = false;
    // Keys are all or nothing: a sigma-delta of the wanted throttle and brake decides each frame.
    float throttleDebt_ = 0, brakeDebt_ = 0;
    bool attached_ = true;
    Scene scene_ = Scene::None;
    bool ready_ = false;
    bool finished_ = false;
    std::string activity_;

    ObjectRef car_;
    ObjectRef level_;
    AutoplayWitness* witness_ = nullptr;  // on car_, forgotten when the car goes
    pilot::RoutePath route_;
    std::vector<pilot::RoutePath::Bend> bends_;
    bool bendsInOrder_ = false;  // every bend's s a number, in ascending order: a search may skip those behind
    std::vector<Zone> zones_;
    std::vector<Signal> signals_;
    std::vector<Obstacle> obstacles_;
    std::vector<Limit> limits_;
    std::vector<Press> presses_;
    std::vector<uint32_t> held_;  // slot indices of the objects of zones_, obstacles_ and presses_, sorted
    ObjectRef slider_;
    double slideAt_ = -1;
    int slideStage_ = 0;
    glm::vec2 carHalf_{1.0f, 2.2f};
    float wheelBase_ = 2.6f, maxSteerAngle_ = 0.6f;  // of the car's vehicle model
    float s_ = 0;
    bool placed_ = false;
    float cruise_ = 11;  // m/s
    float lateral_ = 2.2f;
    double slowSince_ = -1;  // the game's brake (high drag) has held the car since then
    // After a crash: back off, then pass what was hit on its other side.
    size_t eventsSeen_ = 0;
    double crashAt_ = -1;
    glm::vec2 crashPoint_{0};
    float swerveFrom_ = 0, swerveTo_ = -1, swerveOffset_ = 0;
    // One-touch pedal.
    ObjectRef pedal_;
    bool pedalDown_ = false;
    double pedalChanged_ = -1;
    std::vector<WitnessedEvent> noEvents_;
};

}  // namespace stopline
