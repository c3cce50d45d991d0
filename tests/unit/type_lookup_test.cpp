// Finding components by type: by class (the class and those derived from it), by data name in
// hierarchy order, and the camera that draws the view.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/media/drawn_camera.h"
#include "platform/media/render_components.h"
#include "platform/scene/engine.h"
#include "test_components.h"
#include "test_world.h"

namespace stopline::testing {

class TestShape : public Component {
public:
    STOPLINE_TYPE_NAME(TestShape);
};

// Derives from TestShape so that the two kinds of lookup give different answers:
// getComponent<TestShape> accepts this class too, while a search by the name "TestShape" passes it
// over.
class TestRoundShape : public TestShape {
public:
    STOPLINE_TYPE_NAME(TestRoundShape);
};

STOPLINE_COMPONENT(TestShape) {}
STOPLINE_COMPONENT(TestRoundShape) {}

namespace {

const char* kEmpty = R"({"objects": []})";

// What componentsOfType means: every component of the type on the objects forEachObject visits.
std::vector<Component*> walked(Engine& e, const std::string& typeName) {
    // Compares the exact type name, so a derived component is not counted under its base's name.
    // An object with two matching components contributes both, in component order.
    std::vector<Component*> out;
    e.forEachObject([&](GameObject& o) {
        for (auto& c : o.components())
            if (c->type().name == typeName) out.push_back(c.get());
    });
    return out;
}

TEST(TypeLookup, GetComponentFindsTheClassAndThoseDerivedFromItInComponentOrder) {
    TestWorld w({{"S", kEmpty}});
    w.load("S");
    Engine& e = w.engine();
    GameObject& plain = e.createObject("Plain");
    auto& square = static_cast<TestShape&>(plain.addComponent("TestShape"));
    GameObject& mixed = e.createObject("Mixed");
    mixed.addComponent("TestLogger");
    auto& round = static_cast<TestRoundShape&>(mixed.addComponent("TestRoundShape"));
    mixed.addComponent("TestShape");
    // Asked in this order on purpose: the answer for one class must not stand for another.
    EXPECT_EQ(plain.getComponent<TestRoundShape>(), nullptr);
    EXPECT_EQ(mixed.getComponent<TestRoundShape>(), &round);
    // Mixed holds a TestLogger, a TestRoundShape and a TestShape in that order. The derived one
    // comes first, so it is the answer even though an exact TestShape follows it.
    EXPECT_EQ(mixed.getComponent<TestShape>(), static_cast<TestShape*>(&round)) << "the first that is a TestShape";
    EXPECT_EQ(plain.getComponent<TestShape>(), &square);
    EXPECT_EQ(plain.getComponent<TestLogger>(), nullptr);
    EXPECT_NE(mixed.getComponent<TestLogger>(), nullptr);
    // Component is the base of them all, so asking for it gives whatever stands first in the list.
    EXPECT_EQ(mixed.getComponent<Component>(), mixed.components().front().get());
    EXPECT_EQ(CompRef<TestShape>(ObjectRef(&mixed)).get(), static_cast<TestShape*>(&round));
}

TEST(TypeLookup, ComponentsOfTypeAreThoseTheWalkMeetsInItsOrderThroughEveryChange) {
    TestWorld w({{"S", kEmpty}});
    w.load("S");
    Engine& e = w.engine();
    GameObject& r1 = e.createObject("R1");
    GameObject& a = e.createObject("A", &r1);
    GameObject& a1 = e.createObject("A1", &a);
    GameObject& a2 = e.createObject("A2", &a);
    GameObject& b = e.createObject("B", &r1);
    GameObject& r2 = e.createObject("R2");
    // Made out of hierarchy order, two on one object, and one of another type in between.
    for (GameObject* o : {&a2, &r2, &a, &b, &a1}) o->addComponent("TestShape");
    // A now holds a TestShape, a TestRoundShape and another TestShape. The lookup by name must
    // return the two outer ones next to each other and leave out the middle one.
    a.addComponent("TestRoundShape");
    a.addComponent("TestShape");
    GameObject* many = nullptr;

    // The steps build on each other and must run in this order: each starts from the tree the last
    // one left, and the pointer set in "more than a few" is used by the step after it.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"as made", [] {}},
        {"A2 moved first among its siblings", [&] { a2.setSiblingIndex(0); }},
        {"B moved under A1", [&] { b.setParent(&a1); }},
        {"R2 moved before R1", [&] { r2.setSiblingIndex(0); }},
        {"A hidden (inactive ones count)", [&] { a.hide(); }},
        {"R2 kept across scenes (after the scene's roots)", [&] { e.dontDestroyOnLoad(r2); }},
        {"A1 destroyed, not yet gone", [&] { e.destroy(a1); }},
        {"A1 gone at the frame's end", [&] { e.runFrame(); }},
        {"a component on an object under construction", [&] {
             // The object is attached under A2 before it gets its component, and the component is
             // added through its type info instead of by name, a different route from the other
             // steps.
             GameObject& built = e.createDetached("Built");
             e.attach(built, &a2);
             e.addComponentTo(built, *typeInfoOf<TestShape>());
         }},
        {"more than a few", [&] {
             many = &e.createObject("Many");
             for (int i = 0; i < 24; ++i) e.createObject("M" + std::to_string(i), many).addComponent("TestShape");
         }},
        {"the many gone again", [&] {
             // Destroying the parent is enough for its 24 children. Objects go at the end of the
             // frame, so a frame has to run before the walk can find them gone.
             e.destroy(*many);
             e.runFrame();
         }},
    };
    for (const auto& [what, change] : steps) {
        change();
        // The expected list is walked afresh after each change, so a lookup that kept an old
        // answer or an old order shows up here. The check that it is not empty keeps two empty
        // lists from passing as agreement.
        const std::vector<Component*> expected = walked(e, "TestShape");
        EXPECT_FALSE(expected.empty()) << what;
        EXPECT_EQ(e.componentsOfType("TestShape"), expected) << what;
        EXPECT_EQ(e.componentsOfType("TestRoundShape"), walked(e, "TestRoundShape")) << what;
    }
    EXPECT_TRUE(e.componentsOfType("NoSuchType").empty());
}

TEST(TypeLookup, TheDrawnCameraIsTheEnabledOneOfHighestDepthFirstInHierarchyOrder) {
    TestWorld w({{"S", kEmpty}});
    w.load("S");
    Engine& e = w.engine();
    GameObject& rig = e.createObject("Rig");
    GameObject& one = e.createObject("One", &rig);
    GameObject& two = e.createObject("Two", &rig);
    GameObject& top = e.createObject("Top");
    // Made in the order top, two, one: the choice among equals must follow the hierarchy instead.
    auto& camTop = static_cast<Camera&>(top.addComponent("Camera"));
    static_cast<Camera&>(two.addComponent("Camera"));
    static_cast<Camera&>(one.addComponent("Camera"));
    // Puts Top below the others, so the first three cases are settled between One and Two.
    camTop.depth = -1;

    // Each case keeps the changes of those before it. Two stays hidden from the third case on,
    // which leaves One as the only rival to Top in the last three.
    const std::vector<std::tuple<const char*, std::function<void()>, const GameObject*>> cases = {
        {"equal depths: the first in hierarchy order", [] {}, &one},
        {"order among siblings changed", [&] { two.setSiblingIndex(0); }, &two},
        {"that one's object hidden", [&] { two.hide(); }, &one},
        {"a higher depth later in the hierarchy", [&] { camTop.depth = 5; }, &top},
        {"that camera switched off", [&] { camTop.setEnabled(false); }, &one},
        {"the rig moved after Top", [&] {
             // The camera is switched on again with its depth down from 5 to 0, so that Top has to
             // win by standing before Rig in the hierarchy and not by the depth of the earlier
             // case.
             camTop.setEnabled(true);
             camTop.depth = 0;
             rig.setSiblingIndex(1);
         }, &top},
    };
    for (const auto& [what, change, expected] : cases) {
        change();
        EXPECT_EQ(drawnCamera(e).object, expected) << what;
    }
}

}  // namespace
}  // namespace stopline::testing
