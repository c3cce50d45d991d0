// Which components update in a frame, and in what order, when the frame itself switches them on
// and off, makes them or destroys them.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "test_components.h"
#include "test_world.h"

namespace stopline::testing {

// Logs its update and lateUpdate; one update may run a given action first.
class TestActor : public Component {
public:
    // Every label logged by an actor goes into the one shared log, so the order across actors can
    // be read straight from it.
    STOPLINE_TYPE_NAME(TestActor);
    std::string label;
    std::function<void()> onNextUpdate;
    void update() override {
        // The entry is logged before the action runs, so u:B stands in the log even when the
        // action changes other actors.
        eventLog().push_back("u:" + label);
        // The action is moved out and the field emptied before the call, so it runs once and may
        // set onNextUpdate again for the following frame. Clearing after the call would lose that
        // new action.
        if (auto act = std::move(onNextUpdate)) {
            onNextUpdate = nullptr;
            act();
        }
    }
    void lateUpdate() override { eventLog().push_back("l:" + label); }
};

STOPLINE_COMPONENT(TestActor) {}

namespace {

// The map only borrows its pointers from the scene and is not told of a destroy, so a case must
// not look up an actor after the frame that removes it.
struct Actors {
    Engine& e;
    std::map<std::string, TestActor*> by;
    // An unknown label makes at() throw, where operator[] of the map would insert a null pointer.
    TestActor& operator[](const std::string& l) { return *by.at(l); }
    GameObject& obj(const std::string& l) { return by.at(l)->gameObject(); }
    TestActor& make(const std::string& l) {
        // The type is chosen by its string, so the cast holds only while the string and TestActor
        // agree.
        auto& a = static_cast<TestActor&>(e.createObject(l).addComponent("TestActor"));
        a.label = l;
        by[l] = &a;
        return a;
    }
};

// An actor switched on before its turn runs in that same frame; one whose turn has passed, or one
// made during the frame, misses both update and lateUpdate until the next. A destroyed actor still
// finishes the frame.
TEST(FrameOrder, ComponentsUpdateInCreationOrderAsTheyStandWhenTheirTurnComes) {
    struct Case {
        const char* what;
        std::function<void(Actors&)> before;  // between frames, before the first
        std::function<void(Actors&)> duringB;  // in B's update of the first frame
        // One string per frame, its entries parted by spaces. The number of strings also sets how
        // many frames run.
        std::vector<std::string> frames;       // what each frame logs
        std::function<void(Actors&)> afterFirst = nullptr;  // between the first frame and the next
    };
    const std::vector<Case> cases = {
        {"as made", nullptr, nullptr, {"u:A u:B u:C u:D l:A l:B l:C l:D"}},
        {"B switches C off", nullptr, [](Actors& a) { a["C"].setEnabled(false); },
         {"u:A u:B u:D l:A l:B l:D", "u:A u:B u:D l:A l:B l:D"}},
        {"B switches on C, still to come", [](Actors& a) { a["C"].setEnabled(false); },
         [](Actors& a) { a["C"].setEnabled(true); },
         {"u:A u:B u:C u:D l:A l:B l:C l:D", "u:A u:B u:C u:D l:A l:B l:C l:D"}},
        {"B shows A, already passed: it starts next frame", [](Actors& a) { a.obj("A").hide(); },
         [](Actors& a) { a.obj("A").show(); },
         {"u:B u:C u:D l:B l:C l:D", "u:A u:B u:C u:D l:A l:B l:C l:D"}},
        {"B hides D", nullptr, [](Actors& a) { a.obj("D").hide(); }, {"u:A u:B u:C l:A l:B l:C", "u:A u:B u:C l:A l:B l:C"}},
        {"B makes E: it waits for the next frame", nullptr, [](Actors& a) { a.make("E"); },
         {"u:A u:B u:C u:D l:A l:B l:C l:D", "u:A u:B u:C u:D u:E l:A l:B l:C l:D l:E"}},
        {"B destroys C: gone at the frame's end", nullptr, [](Actors& a) { a.e.destroy(a.obj("C")); },
         {"u:A u:B u:C u:D l:A l:B l:C l:D", "u:A u:B u:D l:A l:B l:D"}},
        {"off for a frame, then on again in the next one",
         [](Actors& a) {
             a.obj("C").hide();
             a["D"].setEnabled(false);
         },
         [](Actors& a) {
             // B sets its own action again from inside the first one, so C and D come back during
             // B's second update. Both follow B, so they still run in that frame.
             a["B"].onNextUpdate = [&a] {
                 a.obj("C").show();
                 a["D"].setEnabled(true);
             };
         },
         {"u:A u:B l:A l:B", "u:A u:B u:C u:D l:A l:B l:C l:D"}},
        {"off for a frame, then on again between frames", [](Actors& a) { a.obj("C").hide(); }, nullptr,
         {"u:A u:B u:D l:A l:B l:D", "u:A u:B u:C u:D l:A l:B l:C l:D"}, [](Actors& a) { a.obj("C").show(); }},
    };
    for (const Case& c : cases) {
        TestWorld w({{"S", R"({"objects": []})"}});
        w.load("S");
        Actors a{w.engine(), {}};
        // The actors are made in this order, which is the order the expected strings rely on.
        for (const char* l : {"A", "B", "C", "D"}) a.make(l);
        if (c.before) c.before(a);
        if (c.duringB) a["B"].onNextUpdate = [&a, &c] { c.duringB(a); };
        for (size_t f = 0; f < c.frames.size(); ++f) {
            // Emptied for each frame, so that a string describes one frame and not all up to it.
            eventLog().clear();
            w.frames(1);
            std::vector<std::string> phases;
            // Other entries in the shared log are passed over; only the two phases are compared.
            for (const std::string& line : eventLog())
                if (line.rfind("u:", 0) == 0 || line.rfind("l:", 0) == 0) phases.push_back(line);
            EXPECT_EQ(joined(phases), c.frames[f]) << c.what << ", frame " << f + 1;
            // Runs after the first frame has been checked, so its effect is first seen in the
            // second string.
            if (f == 0 && c.afterFirst) c.afterFirst(a);
        }
    }
}

}  // namespace
}  // namespace stopline::testing
