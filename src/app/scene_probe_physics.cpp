// A component for scenarios that counts the trigger and collision notifications its object gets,
// as a judge on the player car would see them. Put it on the car (or on a zone) in a test scene and
// read its fields: `expect field PhysicsProbe.enters == 1`.
#include <string>

#include "platform/scene/field_traits.h"
#include "platform/scene/game_object.h"

namespace stopline {

class PhysicsProbe : public Component {
public:
    STOPLINE_TYPE_NAME(PhysicsProbe);
    int enters = 0, stays = 0, exits = 0, collisions = 0;
    std::string last;  // "enter NAME", "stay NAME", "exit NAME" or "collide NAME": the latest call

    void onTriggerEnter(GameObject& other) override { note(enters, "enter", other); }
    void onTriggerStay(GameObject& other) override { note(stays, "stay", other); }
    void onTriggerExit(GameObject& other) override { note(exits, "exit", other); }
    void onCollisionEnter(GameObject& other) override { note(collisions, "collide", other); }
    void Reset() {
        enters = stays = exits = collisions = 0;
        last.clear();
    }

private:
    void note(int& counter, const char* what, GameObject& other) {
        ++counter;
        last = std::string(what) + " " + other.name;
    }
};

STOPLINE_COMPONENT(PhysicsProbe) {
    t.field("enters", &PhysicsProbe::enters)
        .field("stays", &PhysicsProbe::stays)
        .field("exits", &PhysicsProbe::exits)
        .field("collisions", &PhysicsProbe::collisions)
        .field("last", &PhysicsProbe::last)
        .op("Reset", &PhysicsProbe::Reset);
}

}  // namespace stopline
