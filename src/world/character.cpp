/*
 * Halts traffic cars when this object enters a trigger tagged "characterstop" and restarts them
 * when it leaves. The level number picks the cars: one for 5, three for 6, none otherwise. Both
 * handlers go through setCarMoving, which switches a car's travel and its wheel spin together.
 */
#include "world/character.h"

#include "platform/scene/field_traits.h"
#include "platform/physics/physics_components.h"
#include "state/selection_record.h"
#include "world/object_rotation.h"

namespace stopline {

STOPLINE_COMPONENT(character) {
    t.field("carstop", &character::carstop);
    t.field("castoplvl7", &character::castoplvl7);
    t.field("castop2lvl7", &character::castop2lvl7);
    t.field("castop3lvl7", &character::castop3lvl7);
}

namespace {

// The follower moves the car; the ObjectRotation components on the four wheels under the car's first
// child turn them.
void setCarMoving(const ObjectRef& car, bool on) {
    GameObject* c = car.get();
    if (!c) {
        reportSceneFault("character: a traffic car binding is empty");
        return;
    }
    // A missing follower is reported, yet the wheels below are still switched.
    if (auto* f = c->getComponent<WaypointFollower>()) f->setEnabled(on);
    else reportSceneFault("character: " + c->path() + " has no WaypointFollower");
    GameObject* body = c->child(0).get();
    if (!body) return;  // child() has logged the fault
    // The wheels must be the first four children of the body; one that is missing is skipped and
    // the rest still switch.
    for (int i = 0; i < 4; ++i) {
        GameObject* wheel = body->child(i).get();
        if (!wheel) continue;
        if (auto* r = wheel->getComponent<ObjectRotation>()) r->setEnabled(on);
        else reportSceneFault("character: " + wheel->path() + " has no ObjectRotation");
    }
}

}  // namespace

// Value 6 goes with the fields named lvl7, so do not match the number to the name.
int character::levelNumber() { return MainMenuState::LevelNo2; }

void character::onTriggerEnter(GameObject& other) {
    if (other.tag != "characterstop") return;
    int n = levelNumber();
    if (n == 5) {
        setCarMoving(carstop, false);
    } else if (n == 6) {
        setCarMoving(castoplvl7, false);
        setCarMoving(castop2lvl7, false);
        setCarMoving(castop3lvl7, false);
    }
}

void character::onTriggerExit(GameObject& other) {
    // Must restart the same cars that onTriggerEnter stops, or one would stay halted.
    if (other.tag != "characterstop") return;
    int n = levelNumber();
    if (n == 5) {
        setCarMoving(carstop, true);
    } else if (n == 6) {
        setCarMoving(castoplvl7, true);
        setCarMoving(castop3lvl7, true);
        setCarMoving(castop2lvl7, true);
    }
}

}  // namespace stopline
