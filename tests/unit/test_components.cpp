/*
 * Gives engine tests components whose callbacks leave a trace, either as lines in one process-wide
 * log or as counters and times on the component itself. Scenes create them by type name, and the
 * registrations at the end supply the field, sequence and call names that scene text and tests
 * use. Tests compare the log as one joined string, so the order of the lines matters and the log
 * has to be cleared between cases.
 */
#include "test_components.h"

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline::testing {

std::vector<std::string>& eventLog() {
    static std::vector<std::string> log;
    return log;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

void TestLogger::awake() {
    // Logged before the hide, so anything the hide triggers comes after the awake line.
    eventLog().push_back("awake:" + label);
    if (hideSelfOnAwake) gameObject().hide();
}
void TestLogger::onEnable() { eventLog().push_back("enable:" + label); }
void TestLogger::onDisable() { eventLog().push_back("disable:" + label); }
void TestLogger::start() { eventLog().push_back("start:" + label); }
void TestLogger::update() { ++updates; }
void TestLogger::onDestroy() { eventLog().push_back("destroy:" + label); }

Sequence TestSequencer::stepper() {
    stepTimes.push_back(engine().time());
    co_await wait(firstWait);
    stepTimes.push_back(engine().time());
    // A wait of 0 still gives up control: the third time is taken one frame after the second.
    co_await wait(0);
    stepTimes.push_back(engine().time());
}

Sequence TestSequencer::selfStop() {
    eventLog().push_back("selfStop:before");
    stopSequence("selfStop");
    co_await wait(0.1);
    eventLog().push_back("selfStop:resumed");
}

Sequence TestSequencer::tagged() {
    // The number is kept in the coroutine's own frame, so a copy resumes with the number it
    // started with even if later copies have raised the counter.
    int me = ++copies;
    eventLog().push_back("tagged" + std::to_string(me) + ":0");
    co_await wait(1.0);
    eventLog().push_back("tagged" + std::to_string(me) + ":1");
}

void TestSingleton::awake() {
    // The first instance stays and a later one destroys its own object, returning before it can
    // replace the reference or be kept across loads.
    if (instance.valid() && instance.get() != this) {
        engine().destroy(gameObject());
        return;
    }
    instance = CompRef<TestSingleton>(this);
    engine().dontDestroyOnLoad(gameObject());
}

STOPLINE_COMPONENT(TestLogger) {
    t.field("label", &TestLogger::label).field("hideSelfOnAwake", &TestLogger::hideSelfOnAwake);
}

STOPLINE_COMPONENT(TestSequencer) {
    t.field("firstWait", &TestSequencer::firstWait)
        .sequence("stepper", &TestSequencer::stepper)
        .sequence("selfStop", &TestSequencer::selfStop)
        .sequence("tagged", &TestSequencer::tagged)
        .op("ping", &TestSequencer::ping)
        .invokable("ping", &TestSequencer::ping);
}

STOPLINE_COMPONENT(TestDial) { t.field("speed", &TestDial::speed).field("face", &TestDial::face); }

STOPLINE_COMPONENT(TestSingleton) {}

}  // namespace stopline::testing
