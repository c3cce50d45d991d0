// Creation, activation, start and destruction order of components, and scene loads.
#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "test_components.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

// Shared by most tests below. A and A1 are fully on, A2 is on an inactive object, and B is on an
// active object but is itself disabled. The label becomes the suffix of each logged event, as in
// "awake:A1".
const char* kOrderScene = R"({"objects": [
  {"name": "A", "components": [{"type": "TestLogger", "label": "A"}], "children": [
     {"name": "A1", "components": [{"type": "TestLogger", "label": "A1"}]},
     {"name": "A2", "active": false, "components": [{"type": "TestLogger", "label": "A2"}]}
  ]},
  {"name": "B", "components": [{"type": "TestLogger", "label": "B", "enabled": false}]}
]})";

TEST(Lifecycle, AwakeAndEnableInHierarchyOrderThenStart) {
    // The log outlives a single test, and the load itself writes events, so it is emptied before
    // the world is built.
    eventLog().clear();
    TestWorld w({{"Order", kOrderScene}});
    w.load("Order");
    // B is disabled: it wakes but is not enabled and does not start. A2 starts inactive: nothing yet.
    EXPECT_EQ(joined(eventLog()), "awake:A enable:A awake:A1 enable:A1 awake:B start:A start:A1");
}

TEST(Lifecycle, InactiveObjectWakesOnFirstShowAndStartsBeforeItsFirstUpdate) {
    TestWorld w({{"Order", kOrderScene}});
    w.load("Order");
    eventLog().clear();
    GameObject& a2 = w.obj("/A/A2");
    // Awake and enable run inside show() itself, while start waits for the next frame.
    a2.show();
    EXPECT_EQ(joined(eventLog()), "awake:A2 enable:A2");
    w.frames(1);
    EXPECT_EQ(joined(eventLog()), "awake:A2 enable:A2 start:A2");
    // One frame brought both the start and the first update, so an object shown between frames
    // loses no update.
    EXPECT_EQ(a2.getComponent<TestLogger>()->updates, 1);

    eventLog().clear();
    a2.hide();
    a2.show();
    w.frames(1);
    EXPECT_EQ(joined(eventLog()), "disable:A2 enable:A2") << "awake and start run once";
}

TEST(Lifecycle, HidingAParentDisablesTheSubtreeAndStopsUpdates) {
    TestWorld w({{"Order", kOrderScene}});
    w.load("Order");
    w.frames(2);
    eventLog().clear();
    GameObject& a = w.obj("/A");
    auto* a1 = w.obj("/A/A1").getComponent<TestLogger>();
    // Taken before hiding, so that the three frames below must leave the count exactly where it
    // was.
    int before = a1->updates;
    a.hide();
    // The parent is disabled before its child. A2 is missing because it was never enabled, so
    // there is nothing to disable.
    EXPECT_EQ(joined(eventLog()), "disable:A disable:A1");
    // Hiding A leaves A1's own flag alone and changes only the state it gets through its parent.
    EXPECT_TRUE(w.obj("/A/A1").activeSelf());
    EXPECT_FALSE(w.obj("/A/A1").activeInHierarchy());
    w.frames(3);
    EXPECT_EQ(a1->updates, before);
}

TEST(Lifecycle, EnablingAComponentLater) {
    TestWorld w({{"Order", kOrderScene}});
    w.load("Order");
    eventLog().clear();
    auto* b = w.obj("/B").getComponent<TestLogger>();
    // B already woke during the load, so only enable and start are still to come, with the first
    // update in the same frame as the start.
    b->setEnabled(true);
    w.frames(1);
    EXPECT_EQ(joined(eventLog()), "enable:B start:B");
    EXPECT_EQ(b->updates, 1);
}

TEST(Lifecycle, AwakeThatHidesItsObjectGetsNoEnable) {
    eventLog().clear();
    TestWorld w({{"S", R"({"objects": [{"name": "H", "components": [
        {"type": "TestLogger", "label": "H", "hideSelfOnAwake": true}]}]})"}});
    // The object hides itself during awake, so by the time enable would follow it is inactive, and
    // neither enable nor start is logged.
    w.load("S");
    EXPECT_EQ(joined(eventLog()), "awake:H");
}

TEST(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
    TestWorld w({{"Order", kOrderScene}});
    w.load("Order");
    GameObject& a = w.obj("/A");
    // Handles to the parent and to its child, to show that destroying A ends the whole subtree.
    ObjectRef ref(&a);
    ObjectRef child = a.child(0);
    eventLog().clear();
    w.engine().destroy(a);
    EXPECT_TRUE(ref.valid()) << "still found and read until the frame ends";
    EXPECT_NE(w.engine().findByPath("/A/A1"), nullptr);
    w.frames(1);
    EXPECT_FALSE(ref.valid());
    EXPECT_FALSE(child.valid());
    EXPECT_EQ(w.engine().findByPath("/A"), nullptr);
    // Disable goes from parent to child, destroy from child to parent, so a child is destroyed
    // while its parent has not yet been.
    EXPECT_EQ(joined(eventLog()), "disable:A disable:A1 destroy:A1 destroy:A");
}

TEST(Lifecycle, StaleHandleIsAHarmlessSceneFault) {
    TestWorld w({{"Order", kOrderScene}});
    w.load("Order");
    ObjectRef ref(&w.obj("/B"));
    w.engine().destroy(w.obj("/B"));
    w.frames(1);
    size_t before = w.engine().logLines().size();
    ref.show();  // acts on a stand-in
    // Asking a stale handle for a child gives an empty reference, so calls can be chained without
    // a check at each step.
    EXPECT_EQ(ref.child(3).get(), nullptr);
    ASSERT_GT(w.engine().logLines().size(), before);
    EXPECT_NE(w.engine().logLines().back().find("scene fault"), std::string::npos);
    // A reused slot does not revive an old handle.
    GameObject& fresh = w.engine().createObject("Fresh");
    EXPECT_FALSE(ref.valid());
    EXPECT_TRUE(ObjectRef(&fresh).valid());
}

TEST(Lifecycle, EachEmptyReferenceActsOnAFreshStandIn) {
    TestWorld w({{"Order", kOrderScene}});
    w.load("Order");
    size_t before = w.engine().logLines().size();
    CompRef<TestLogger> missing;
    missing->label = "written through a missing logger";
    missing->updates = 7;
    CompRef<TestLogger> other;
    EXPECT_EQ(other->label, "x");
    EXPECT_EQ(other->updates, 0);
    ObjectRef gone;
    gone->tag = "Player";
    gone->placeLocalScale(glm::vec3(3));
    gone.hide();
    EXPECT_EQ(gone->tag, "Untagged");
    EXPECT_EQ(gone->localScale(), glm::vec3(1));
    EXPECT_TRUE(gone->activeSelf());
    // Ten uses: two writes through missing, two reads through other, then three changes and three
    // reads through gone.
    EXPECT_EQ(w.engine().logLines().size(), before + 10) << "every use is a scene fault of its own";
}

// A second class that claims a data name already taken.
class SecondLogger : public Component {
public:
    STOPLINE_DATA_NAME("TestLogger");
};

TEST(TypeRegistration, ASecondClassUnderATakenDataNameIsAnErrorAndChangesNothing) {
    const TypeInfo* first = TypeRegistry::instance().find("TestLogger");
    ASSERT_NE(first, nullptr);
    // Counted beforehand, because a refused registration could still have added fields to the type
    // that holds the name.
    const size_t fields = first->fields.size();
    try {
        registerComponentType<SecondLogger>("TestLogger", [](TypeBuilder<SecondLogger>&) {}, false);
        // Reached only when nothing is thrown. The catch below takes logic_error alone, so an
        // exception of an unrelated type fails the test as well.
        FAIL() << "a second registration of one name was accepted";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("TestLogger"), std::string::npos) << e.what();
    }
    EXPECT_EQ(TypeRegistry::instance().find("TestLogger"), first);
    EXPECT_EQ(first->fields.size(), fields);
    TestWorld w({{"Order", kOrderScene}});
    w.load("Order");
    EXPECT_NE(w.obj("/A").getComponent<TestLogger>(), nullptr) << "the first class still builds the data";
}

// ---- scene loads ----

const char* kSingletonScene = R"({"objects": [
  {"name": "Keeper", "components": [{"type": "TestSingleton"}, {"type": "TestLogger", "label": "K"}]},
  {"name": "Local", "components": [{"type": "TestLogger", "label": "L"}]}
]})";

TEST(SceneLoad, ByNameHappensAtTheStartOfTheNextFrame) {
    TestWorld w({{"First", kSingletonScene}, {"Second", kOrderScene}});
    w.load("First");
    // This only asks for the load. The old scene keeps its name and its objects until the next
    // frame begins.
    w.engine().loadScene("Second");
    EXPECT_EQ(w.engine().activeSceneName(), "First");
    EXPECT_NE(w.engine().findByPath("/Local"), nullptr);
    w.frames(1);
    EXPECT_EQ(w.engine().activeSceneName(), "Second");
    // The index is the scene's place in the list given to TestWorld, counted from 0.
    EXPECT_EQ(w.engine().activeSceneIndex(), 1);
    EXPECT_EQ(w.engine().findByPath("/Local"), nullptr);
    EXPECT_NE(w.engine().findByPath("/A/A1"), nullptr);
}

TEST(SceneLoad, ByBuildIndexAndPersistentSingleton) {
    // The instance is static and outlives a world, so it is emptied to keep an earlier test from
    // affecting which Keeper counts as the first.
    TestSingleton::instance = {};
    TestWorld w({{"First", kSingletonScene}, {"Second", kOrderScene}});
    w.load("First");
    GameObject* keeper = w.engine().findByPath("/Keeper");
    ASSERT_NE(keeper, nullptr);
    EXPECT_TRUE(keeper->isPersistent());
    w.engine().loadScene(1);
    w.frames(1);
    EXPECT_EQ(w.engine().activeSceneName(), "Second");
    EXPECT_EQ(w.engine().findByPath("/Keeper"), keeper) << "the persistent object survives";
    // Loading the first scene again brings a second copy, which removes itself.
    w.engine().loadScene(0);
    // The load takes place at the start of the first frame, and the second leaves room for the
    // extra copy's removal to take effect.
    w.frames(2);
    int keepers = 0;
    w.engine().forEachObject([&](GameObject& o) { keepers += o.name == "Keeper"; });
    EXPECT_EQ(keepers, 1);
    // One Keeper left is not enough. The ids show that the survivor is the original and not the
    // newly loaded copy.
    EXPECT_EQ(TestSingleton::instance.get()->objectId(), keeper->id());
}

TEST(SceneLoad, ObjectsOfTheOldSceneEndWithTheirSequences) {
    TestWorld w({{"First", R"({"objects": [{"name": "S", "components": [{"type": "TestSequencer"}]}]})"},
                 {"Second", kOrderScene}});
    w.load("First");
    auto* seq = w.obj("/S").getComponent<TestSequencer>();
    seq->startSequence("tagged");
    // Half a second is longer than the single frame run below, so the call cannot have fired by
    // then, and a count of zero must come from the scene change.
    seq->invoke("ping", 0.5);
    EXPECT_EQ(w.engine().scheduler().runningTotal(), 1);
    w.engine().loadScene("Second");
    w.frames(1);
    EXPECT_EQ(w.engine().scheduler().runningTotal(), 0);
    EXPECT_EQ(w.engine().scheduler().pendingInvokes(), 0);
}

TEST(SceneLoad, BadFileKeepsTheOldSceneAndTheFile) {
    TestWorld w({{"Good", kOrderScene}, {"Bad", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchType"}]}]})"}});
    w.load("Good");
    std::string error;
    EXPECT_FALSE(w.engine().loadSceneNow("Bad", error));
    // The message must name the file, the path of the object and the unknown type. Bad is the
    // second scene in the list, hence s1.json.
    EXPECT_NE(error.find("s1.json"), std::string::npos) << error;
    EXPECT_NE(error.find("/X"), std::string::npos) << error;
    EXPECT_NE(error.find("NoSuchType"), std::string::npos) << error;
    EXPECT_EQ(w.engine().activeSceneName(), "Good");
    EXPECT_NE(w.engine().findByPath("/A/A1"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(w.assetsDir().path() / "scenes/s1.json"));
    // A deferred load of the bad file is one logged error and play goes on.
    w.engine().loadScene("Bad");
    w.frames(1);
    EXPECT_EQ(w.engine().activeSceneName(), "Good");
    int errors = 0;
    // This goes through the whole log, so a total of one also shows that the direct loadSceneNow
    // above returned its error without logging it.
    for (auto& l : w.engine().logLines()) errors += l.find("NoSuchType") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

TEST(SceneLoad, TemplateInstances) {
    TestWorld w({{"S", R"({"objects": [{"name": "Holder", "components": [{"type": "TestLogger", "label": "H"}]},
                                       {"name": "Inst", "prefab": "thing", "position": [1, 2, 3]}]})"}},
                "", {{"thing", R"({"prefab": "thing", "object": {"name": "Thing", "children": [
                     {"name": "Part", "components": [{"type": "TestLogger", "label": "P"}]}]}})"}});
    w.load("S");
    // The name and position in the scene's data replace those of the template's root, while its
    // child Part comes along unchanged.
    GameObject& inst = w.obj("/Inst");
    EXPECT_EQ(inst.position(), glm::vec3(1, 2, 3));
    EXPECT_NE(w.engine().findByPath("/Inst/Part"), nullptr);
    Prefab* p = w.engine().assets().prefab("thing");
    ASSERT_NE(p, nullptr);
    ObjectRef copy = w.engine().instantiate(*p, &w.obj("/Holder"));
    ASSERT_TRUE(copy.valid());
    // An instance made at run time keeps the template's own name, Thing, and sits under the parent
    // it was given.
    EXPECT_EQ(copy->path(), "/Holder/Thing");
    EXPECT_TRUE(copy->child(0)->activeInHierarchy());
}

}  // namespace
}  // namespace stopline::testing
