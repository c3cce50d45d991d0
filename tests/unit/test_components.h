#pragma once
// Components that write what happens to them into one shared log, for engine tests.
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace stopline::testing {

std::vector<std::string>& eventLog();
std::string joined(const std::vector<std::string>& v);

class TestLogger : public Component {
public:
    STOPLINE_TYPE_NAME(TestLogger);
    std::string label = "x";
    bool hideSelfOnAwake = false;
    int updates = 0;
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    void onDestroy() override;
};

class TestSequencer : public Component {
public:
    STOPLINE_TYPE_NAME(TestSequencer);
    double firstWait = 0.04;
    std::vector<double> stepTimes;
    int pings = 0;
    Sequence stepper();
    Sequence selfStop();
    Sequence tagged();  // logs its copy number at 0 and after 1 s
    int copies = 0;
    void ping() { ++pings; }
};

// A dial: a float and an enumeration, for the loader's range checks.
class TestDial : public Component {
public:
    STOPLINE_TYPE_NAME(TestDial);
    enum class Face { North, East, South, West };
    float speed = 0;
    Face face = Face::North;
};

class TestSingleton : public Component {
public:
    STOPLINE_TYPE_NAME(TestSingleton);
    static inline CompRef<TestSingleton> instance;
    void awake() override;
};

}  // namespace stopline::testing
