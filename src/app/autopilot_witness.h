#pragma once
// What the player car meets, as the judge on it is told: the autopilot puts this beside the judge
// so that the autoplay table can say which rules a level put in the car's way and how they went.
#include <string>
#include <vector>

#include "platform/scene/game_object.h"

namespace stopline {

struct WitnessedEvent {
    enum class Kind { Enter, Exit, Collision };
    Kind kind = Kind::Enter;
    double time = 0;
    std::string name, tag;
    float speed = 0;  // km/h of the car at that moment
    glm::vec3 where{0};  // where the other object was
};

class AutoplayWitness : public Component {
public:
    STOPLINE_TYPE_NAME(AutoplayWitness);
    std::vector<WitnessedEvent> events;

    void onTriggerEnter(GameObject& other) override { note(WitnessedEvent::Kind::Enter, other); }
    void onTriggerExit(GameObject& other) override { note(WitnessedEvent::Kind::Exit, other); }
    void onCollisionEnter(GameObject& other) override { note(WitnessedEvent::Kind::Collision, other); }

private:
    void note(WitnessedEvent::Kind kind, const GameObject& other);
};

// The speed check has no zone: whoever watches it reports a warning as an entered zone of this name.
inline constexpr const char* kSpeedWarning = "speed warning";

// The rule events of a run, in the order met, as short words for a table: "stop ok",
// "red light -20", "checkpoint +20", "hit cone (strike)" ... `penalty` marks what cost coins or a
// strike.
struct RuleEvent {
    std::string text;
    bool penalty = false;
};
std::vector<RuleEvent> ruleEvents(const std::vector<WitnessedEvent>& events);
// "stop ok, checkpoint +20 x2, ..." with repeats folded.
std::string summarizeEvents(const std::vector<RuleEvent>& events, bool penaltiesOnly = false);

}  // namespace stopline
