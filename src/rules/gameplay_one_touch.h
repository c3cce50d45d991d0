#pragma once
// The judge of the one-touch levels, on the player car: checkpoints pay, obstacles are strikes (the
// third fails the level), the instruction zone hands the car to the dummy controls, and at the finish
// the game takes the car over and runs the result panels. Its scene objects are the controller's
// (`Gamemanager_2::inst`).
#include "platform/scene/assets.h"
#include "platform/scene/game_object.h"
#include "platform/media/render_components.h"
#include "platform/ui/ui_components.h"
#include "state/selection_record.h"

namespace stopline {

class Gameplay_one_Touch : public Component, public Gameplay_one_TouchState {
public:
    STOPLINE_TYPE_NAME(Gameplay_one_Touch);
    static inline thread_local CompRef<Gameplay_one_Touch> instgame;
    static inline thread_local int counterForSpeed = 0;  // kept for the record; no one-touch rule uses it

    RefList<CompRef<ParticleSystem>> effects;  // checkpoint effects, one played at random
    CompRef<ParticleSystem> ps;                // the effect played last
    RefList<ObjectRef> heaalthbar;             // strike markers, at least 3
    RefList<Sprite*> sprites;                  // faces shown on a strike
    CompRef<Image> imageemoji;
    ObjectRef streeing;  // the drive control: DriveControl, BrakeLights and PointerTrigger
    ObjectRef cube;      // the finish zone, once reached (runtime state, not a binding)

    void awake() override;
    void onDestroy() override;
    void onTriggerEnter(GameObject& other) override;
    void onTriggerStay(GameObject& other) override;
    void onCollisionEnter(GameObject& other) override;

    Sequence crycall();
    Sequence failcall();
    Sequence Finishcall();

private:
    void finishTakeOver(GameObject& zone);
    void strike(const GameObject& hit);
    void setDrag(float drag);
    void setFace(bool on);
};

}  // namespace stopline
