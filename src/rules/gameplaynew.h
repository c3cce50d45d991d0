#pragma once
// The rule judge of the school-driving scene, on the player car: turns the trigger zones and
// collisions the car meets into hints, coin awards and penalties, brakes, strikes, and the timed
// sequences that finish or fail the level. Every rule is one fixed branch keyed on a zone's name or
// tag; the hints, sounds and panels belong to the level controller (`Gamemanager.instance`).
#include <vector>

#include "platform/scene/assets.h"
#include "platform/scene/game_object.h"
#include "platform/media/render_components.h"
#include "state/selection_record.h"

namespace stopline {

class Gamemanager;
class Rigidbody;
class VehicleController;

// Inherits the record statics, so `Gameplaynew::failcount` is the one the selection record lists.
class Gameplaynew : public Component, public GameplaynewState {
public:
    STOPLINE_TYPE_NAME(Gameplaynew);

    // The judge of the loaded scene; set when it is created. The fuel gauge fails the level through it.
    static inline thread_local CompRef<Gameplaynew> intnc;

    ObjectRef cube;  // the zone a handler remembered last; the sequences act on it when they run
    RefList<CompRef<ParticleSystem>> effects;  // checkpoint effects, one picked at random each time
    CompRef<ParticleSystem> ps;                 // the effect picked last
    RefList<ObjectRef> heaalthbar;              // strike markers: element k goes at strike k + 1
    ObjectRef Finishcam;                        // camera shown at a parking finish
    Material* redcolor = nullptr;               // painted onto a "Fail" obstacle that is hit

    void awake() override;
    void update() override;
    void onTriggerEnter(GameObject& zone) override;
    void onTriggerStay(GameObject& zone) override;
    void onTriggerExit(GameObject& zone) override;
    void onCollisionEnter(GameObject& other) override;

    // ---- timed sequences ----
    Sequence ShowCoinimage();
    Sequence showAnimator();
    Sequence coinscall();
    Sequence Stopplz7call();
    Sequence snowpnlcall();
    Sequence delaycall();
    Sequence doublelinecall();
    Sequence Stopplzcall2();
    Sequence Stopplzcall();
    Sequence peoplemove2call();
    Sequence obeyedStop();
    Sequence scriptedStop(bool second);
    Sequence speedcall();
    Sequence failcall();
    Sequence showFailpanel();
    Sequence Finishcall();
    Sequence showCompletepanel();

    // Seconds the car takes to glide onto a target point.
    static constexpr double kGlideSeconds = 1.2;
    // The brake of the turn ramp while its animation plays.
    static constexpr float kRampDrag = 8;

    // The level has come to its result: a finish or a failure sequence has started. Nothing that
    // runs on by itself (the fuel gauge) may fail it afterwards.
    bool levelDecided() const { return levelDecided_; }

private:
    Gamemanager& gm() const;
    ObjectRef hint(int n) const;
    ObjectRef instruction(int n) const;
    void sound(int n) const;
    void drag(float d) const;
    Rigidbody* body() const;
    VehicleController* vehicle() const;
    float carSpeed() const;
    ObjectRef carChild(int k) const;
    ObjectRef levelChild(int k) const;
    void hidePlayerCar() const;
    void glideTo(const ObjectRef& target) const;
    void strike(const GameObject& hit, bool withSound);
    void warnUntilStopped(GameObject& zone, int warning, const char* stopSequence);
    void penaltyShown() const;  // coins -20 and the coin-loss animation
    void awardShown() const;    // coins +20 and the coin-gain animation
    // The stop zones whose stop sequence is underway: one stop in one zone starts one sequence, and
    // another only once the car has left the zone or the sequence has ended.
    bool stopUnderway(const GameObject& zone) const;
    void stopEnded(const ObjectRef& zone);

    std::vector<ObjectRef> stopsUnderway_;
    bool levelDecided_ = false;
    // The turn ramp holds the car with its own brake; when the controls come back the car drives
    // with the drag it had before the ramp.
    bool rampHolding_ = false;
    float dragBeforeRamp_ = 0;
};

}  // namespace stopline
