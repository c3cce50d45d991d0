#pragma once
// One traffic signal at a crossing: a fixed cycle of five statuses, each switching on the scene
// objects that belong to it (light models, the judge's signal zones, stop obstacles for traffic).
#include "platform/scene/field_traits.h"
#include "platform/scene/game_object.h"

namespace stopline {

class TrafficLights1 : public Component {
public:
    STOPLINE_TYPE_NAME(TrafficLights1);

    struct TrafficLightState {
        int status = 0;  // 13, 12, 11, 31 or 21
        ObjectRef t31, t13, t21, t12, t11;
        ObjectRef stop31, stop13;

        static const char* recordName() { return "TrafficLights1.TrafficLightState"; }
        static void describe(RecordBuilder<TrafficLightState>& b);
    };

    float countTime = 0;  // seconds counted in the current phase
    int step = 0;         // phase of the cycle: 0, 1 or 2
    TrafficLightState tState;

    void start() override;
    void Semaforo();
    void EnabledObjects(int habilita);
};

}  // namespace stopline
