/*
 * Chooses the reaction to a collision by the other object's tag: "char", "walk" or "Girl", with
 * other tags ignored. Each of the three goes through fallDown() and then plays a voice, Boy for
 * the first two and Girl for the last.
 */
#include "world/pedestrian_knockdown.h"

#include "platform/scene/field_traits.h"
#include "platform/physics/physics_components.h"
#include "platform/media/render_components.h"

namespace stopline {

STOPLINE_COMPONENT(PedestrianKnockdown) {
    t.field("Boy", &PedestrianKnockdown::Boy);
    t.field("Girl", &PedestrianKnockdown::Girl);
}

namespace {
// Sets the Animator's "Down" flag, which nothing here clears again. A missing Animator is only
// reported, so the caller still plays the cry.
void fallDown(GameObject& pedestrian) {
    if (auto* a = pedestrian.getComponent<Animator>()) a->setBool("Down", true);
    else reportSceneFault("FalligDown: pedestrian " + pedestrian.path() + " has no Animator");
}
}  // namespace

void PedestrianKnockdown::onCollisionEnter(GameObject& other) {
    if (other.tag == "char") {
        fallDown(other);
        Boy->play();
    } else if (other.tag == "walk") {
        fallDown(other);
        // A walking pedestrian stops on the path; the others keep their follower as it is.
        if (auto* f = other.getComponent<WaypointFollower>()) f->setEnabled(false);
        else reportSceneFault("FalligDown: walking pedestrian " + other.path() + " has no WaypointFollower");
        Boy->play();
    } else if (other.tag == "Girl") {
        fallDown(other);
        Girl->play();
    }
}

}  // namespace stopline
