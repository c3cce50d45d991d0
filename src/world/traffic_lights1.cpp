/*
 * Runs one signal as a state machine ticked once a second by Semaforo(). step says which phase is
 * running, countTime how many ticks it has lasted, and tState.status which lights show. Every
 * change of status is followed by EnabledObjects(), which brings the scene objects into line with
 * it.
 */
#include "world/traffic_lights1.h"

#include "platform/scene/field_traits.h"
#include "platform/scene/engine.h"

namespace stopline {

void TrafficLights1::TrafficLightState::describe(RecordBuilder<TrafficLightState>& b) {
    b.field("status", &TrafficLightState::status);
    b.field("t31", &TrafficLightState::t31);
    b.field("t13", &TrafficLightState::t13);
    b.field("t21", &TrafficLightState::t21);
    b.field("t12", &TrafficLightState::t12);
    b.field("t11", &TrafficLightState::t11);
    b.field("stop31", &TrafficLightState::stop31);
    b.field("stop13", &TrafficLightState::stop13);
}

STOPLINE_COMPONENT(TrafficLights1) {
    t.field("countTime", &TrafficLights1::countTime);
    t.field("step", &TrafficLights1::step);
    t.field("tState", &TrafficLights1::tState);
    t.invokable("Semaforo", &TrafficLights1::Semaforo);
}

void TrafficLights1::start() {
    countTime = 0;
    step = 0;
    // Each signal starts on its own status and clock, so the signals of the city are not in step.
    tState.status = engine().randomRange(1, 19) < 10 ? 13 : 31;
    // Shows the starting status at once, as the first tick may be seconds away.
    EnabledObjects(tState.status);
    int delay = engine().randomRange(0, 9);
    // The random delay puts off the first tick; after that they come one second apart.
    invokeRepeating("Semaforo", delay, 1);
}

// From 13 the signal spends 10 ticks there, 10 in 12 and 5 in 11, then returns to 13: a cycle of
// 25 seconds. A start in 31 runs 31, 21, 11 with the same lengths.
void TrafficLights1::Semaforo() {
    countTime += 1;
    int& s = tState.status;
    if (step == 0) {
        // The tick is counted before the test, so the tenth one ends the phase and the next starts
        // again from 0.
        if (countTime >= 10) {
            countTime = 0;
            step = 1;
            if (s == 13) s = 12;
            else if (s == 31) s = 21;
            EnabledObjects(s);
        }
    } else if (step == 1) {
        if (countTime >= 10) {
            countTime = 0;
            step = 2;
            // Both directions meet in 11, so the status no longer tells which one came before.
            if (s == 12 || s == 21) s = 11;
            EnabledObjects(s);
        }
    } else if (step == 2) {
        if (countTime >= 5) {
            countTime = 0;
            step = 0;
            // After the all-red phase the signal always goes to 13: a signal that started in 31 joins
            // the 13-cycle for good.
            if (s == 11) s = 13;
            EnabledObjects(s);
        }
    }
}

// Exactly one of the five light objects is on for a known status. The stop objects work the other
// way round: stop13 is off only in 31 and stop31 only in 13, so both are on during 12, 21 and 11.
void TrafficLights1::EnabledObjects(int habilita) {
    tState.t12.setActive(habilita == 12);
    tState.t21.setActive(habilita == 21);
    tState.t13.setActive(habilita == 13);
    tState.t31.setActive(habilita == 31);
    tState.t11.setActive(habilita == 11);
    tState.stop13.setActive(habilita != 31);
    tState.stop31.setActive(habilita != 13);
}

}  // namespace stopline
