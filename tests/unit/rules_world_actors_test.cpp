// The small world actors of the school-driving scene: the crossing that halts traffic, fallen
// pedestrians, the object that holds still near a character, and the checkpoint marker.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/media/audio_source.h"
#include "platform/physics/physics_components.h"
#include "platform/media/render_components.h"
#include "state/selection_record.h"
#include "test_world.h"
#include "world/character.h"
#include "world/checkpoints.h"
#include "world/pedestrian_knockdown.h"
#include "world/freeze_near_pedestrian.h"
#include "world/object_rotation.h"

namespace stopline::testing {
namespace {

using nlohmann::json;

// Tests small scene components by calling their trigger and collision handlers directly with a
// chosen object, then reading the effect from enabled flags, the Animator, sounds, the Rigidbody
// or the active state. Each test loads a JSON scene into a TestWorld and finds objects by path.
// For the crossing, trafficCar builds a car whose follower and four wheels can be switched
// separately, crossingScene binds four such cars, and CrossingTest turns their state into a string
// such as "0111". The level is shared static state, so a crossing test sets it before calling a
// handler.
json trafficCar(const std::string& name, double x) {
    json wheels = json::array();
    for (int i = 0; i < 4; ++i)
        wheels.push_back({{"name", "wheel" + std::to_string(i)},
                          {"components", {{{"type", "ObjectRotation"}, {"speed", 90}, {"x", true}}}}});
    // In these braces a list of pairs that start with a text becomes a JSON object, and the extra
    // pair of braces around it makes a list of one. The wheels end up at paths such as
    // /Car5/body/wheel0, which moving() relies on.
    return {{"name", name},
            {"position", {x, 0, 500}},
            {"components", {{{"type", "WaypointFollower"}, {"movementSpeed", 0}}}},
            {"children", {{{"name", "body"}, {"children", wheels}}}}};
}

// Car5 is the car halted at level 5. The other three are halted at level 6, although their keys
// end in lvl7; at level 7 none of the four is.
std::string crossingScene() {
    json scene = {{"objects",
                   {{{"name", "Crossing"},
                     {"components",
                      {{{"type", "BoxCollider"}, {"isTrigger", true}},
                       {{"type", "character"},
                        {"carstop", "Car5"},
                        {"castoplvl7", "CarA"},
                        {"castop2lvl7", "CarB"},
                        {"castop3lvl7", "CarC"}}}}},
                    trafficCar("Car5", 0), trafficCar("CarA", 10), trafficCar("CarB", 20), trafficCar("CarC", 30),
                    {{"name", "Walker"}, {"tag", "characterstop"}, {"position", {0, 0, -500}}},
                    {{"name", "Dog"}, {"tag", "Untagged"}, {"position", {0, 0, -600}}}}}};
    return scene.dump();
}

class CrossingTest : public ::testing::Test {
protected:
    CrossingTest() : w({{"S", crossingScene()}}) { w.load("S"); }
    // "1" when the car's follower and all four wheels run, "0" when all stand, "?" when mixed.
    std::string moving(const std::string& car) {
        GameObject& c = w.obj("/" + car);
        bool f = c.getComponent<WaypointFollower>()->enabled();
        // enabled() adds 0 or 1, so wheels ends between 0 and 4. A running follower with three
        // turning wheels gives "?", which matches no expected string and so exposes a half-halted
        // car.
        int wheels = 0;
        for (int i = 0; i < 4; ++i)
            wheels += w.obj("/" + car + "/body/wheel" + std::to_string(i)).getComponent<ObjectRotation>()->enabled();
        if (f && wheels == 4) return "1";
        if (!f && wheels == 0) return "0";
        return "?";
    }
    // One character for each car, in the order Car5, CarA, CarB, CarC: "0111" means that Car5
    // stands and the rest run.
    std::string all() { return moving("Car5") + moving("CarA") + moving("CarB") + moving("CarC"); }
    character& crossing() { return *w.obj("/Crossing").getComponent<character>(); }
    TestWorld w;
};

TEST_F(CrossingTest, PedestrianHaltsTheTrafficOfItsLevelOnly) {
    struct Case {
        int level;
        const char* halted;
    };
    for (Case c : {Case{5, "0111"}, Case{6, "1000"}, Case{0, "1111"}, Case{4, "1111"}, Case{7, "1111"}}) {
        // Set after the scene has loaded, so the crossing must read the level when the handler
        // runs. The value outlives the test, so a later test must not count on a default.
        MainMenuState::LevelNo2 = c.level;
        crossing().onTriggerEnter(w.obj("/Walker"));
        EXPECT_EQ(all(), c.halted) << "level " << c.level;
        crossing().onTriggerExit(w.obj("/Walker"));
        EXPECT_EQ(all(), "1111") << "level " << c.level << ": released when the pedestrian leaves";
    }
}

TEST_F(CrossingTest, OnlyPedestriansTaggedCharacterstopCount) {
    MainMenuState::LevelNo2 = 6;
    crossing().onTriggerEnter(w.obj("/Dog"));
    EXPECT_EQ(all(), "1111");
    crossing().onTriggerEnter(w.obj("/Walker"));
    crossing().onTriggerExit(w.obj("/Dog"));
    EXPECT_EQ(all(), "1000") << "something else leaving releases nothing";
}

TEST_F(CrossingTest, TrafficCarWithoutWheelsIsASceneFaultNotACrash) {
    TestWorld bare({{"S", R"({"objects": [
        {"name": "Crossing", "components": [{"type": "character", "carstop": "Car"}]},
        {"name": "Car", "components": [{"type": "WaypointFollower"}]},
        {"name": "Walker", "tag": "characterstop"}]})"}});
    bare.load("S");
    MainMenuState::LevelNo2 = 5;
    auto* c = bare.obj("/Crossing").getComponent<character>();
    c->onTriggerEnter(bare.obj("/Walker"));
    // The follower stops even though there are no wheels under /Car/body to be found.
    EXPECT_FALSE(bare.obj("/Car").getComponent<WaypointFollower>()->enabled());
    MainMenuState::LevelNo2 = 6;  // its three cars are not bound
    c->onTriggerEnter(bare.obj("/Walker"));
    int faults = 0;
    for (const auto& l : bare.engine().logLines()) faults += l.find("scene fault") != std::string::npos;
    EXPECT_GE(faults, 2);
}

// The scene type FalligDown is fetched in C++ as PedestrianKnockdown. Post carries the tag Girl2,
// which shows that a tag must match in full and not just begin with Girl, and it has an Animator
// so that its Down flag can be read.
const char* kPedestrianScene = R"({"objects": [
  {"name": "Bus", "components": [{"type": "FalligDown", "Boy": "BoySound", "Girl": "GirlSound"}]},
  {"name": "BoySound", "components": [{"type": "AudioSource"}]},
  {"name": "GirlSound", "components": [{"type": "AudioSource"}]},
  {"name": "Stander", "tag": "char", "position": [0, 0, 100],
   "components": [{"type": "Animator"}, {"type": "WaypointFollower", "movementSpeed": 0}]},
  {"name": "Walker", "tag": "walk", "position": [0, 0, 200],
   "components": [{"type": "Animator"}, {"type": "WaypointFollower", "movementSpeed": 0}]},
  {"name": "Girl", "tag": "Girl", "position": [0, 0, 300],
   "components": [{"type": "Animator"}, {"type": "WaypointFollower", "movementSpeed": 0}]},
  {"name": "Post", "tag": "Girl2", "position": [0, 0, 400], "components": [{"type": "Animator"}]}
]})";

TEST(FalligDownTest, EachPedestrianTagFallsWithItsOwnCry) {
    struct Case {
        const char* pedestrian;
        bool keepsWalking;
        const char* cry;
    };
    // Of these three, only the pedestrian tagged walk has its follower switched off. A new world
    // for each case keeps the sounds and Down flags of the last one out of the checks.
    for (Case c : {Case{"Stander", true, "BoySound"}, Case{"Walker", false, "BoySound"}, Case{"Girl", true, "GirlSound"}}) {
        TestWorld w({{"S", kPedestrianScene}});
        w.load("S");
        GameObject& p = w.obj(std::string("/") + c.pedestrian);
        w.obj("/Bus").getComponent<PedestrianKnockdown>()->onCollisionEnter(p);
        EXPECT_TRUE(p.getComponent<Animator>()->getBool("Down")) << c.pedestrian;
        EXPECT_EQ(p.getComponent<WaypointFollower>()->enabled(), c.keepsWalking) << c.pedestrian;
        EXPECT_TRUE(w.obj(std::string("/") + c.cry).getComponent<AudioSource>()->isPlaying()) << c.pedestrian;
        const char* other = std::string(c.cry) == "BoySound" ? "/GirlSound" : "/BoySound";
        EXPECT_FALSE(w.obj(other).getComponent<AudioSource>()->isPlaying()) << c.pedestrian;
    }
}

TEST(FalligDownTest, OtherTagsAreIgnored) {
    TestWorld w({{"S", kPedestrianScene}});
    w.load("S");
    w.obj("/Bus").getComponent<PedestrianKnockdown>()->onCollisionEnter(w.obj("/Post"));
    EXPECT_FALSE(w.obj("/Post").getComponent<Animator>()->getBool("Down"));
    EXPECT_FALSE(w.obj("/BoySound").getComponent<AudioSource>()->isPlaying());
    EXPECT_FALSE(w.obj("/GirlSound").getComponent<AudioSource>()->isPlaying());
}

TEST(FreeazeTest, HoldsStillWhileACharacterIsNear) {
    TestWorld w({{"S", R"({"objects": [
        {"name": "Cart", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider", "isTrigger": true},
                                        {"type": "freeaze"}]},
        {"name": "Kid", "tag": "Charctr", "position": [0, 0, 100]},
        {"name": "Ball", "tag": "Player", "position": [0, 0, 200]}]})"}});
    w.load("S");
    auto* f = w.obj("/Cart").getComponent<FreezeNearPedestrian>();
    auto* rb = w.obj("/Cart").getComponent<Rigidbody>();
    // The sequence matters: Ball enters before Kid to show that it does not freeze the cart, and
    // leaves while Kid is still near to show that it does not release it. Of the two tags, only
    // Charctr counts.
    f->onTriggerEnter(w.obj("/Ball"));
    EXPECT_FALSE(rb->isKinematic);
    f->onTriggerEnter(w.obj("/Kid"));
    EXPECT_TRUE(rb->isKinematic);
    f->onTriggerExit(w.obj("/Ball"));
    EXPECT_TRUE(rb->isKinematic);
    f->onTriggerExit(w.obj("/Kid"));
    EXPECT_FALSE(rb->isKinematic);
}

TEST(CheckpointsTest, PlayerHidesTheMarkerAndRingsEachTime) {
    TestWorld w({{"S", R"({"objects": [
        {"name": "Gate", "components": [{"type": "checkpoints", "Pre": "Flag", "Chksound": "Chime"}]},
        {"name": "Flag"},
        {"name": "Chime", "components": [{"type": "AudioSource"}]},
        {"name": "Car", "tag": "Player", "position": [0, 0, 100]},
        {"name": "Van", "tag": "Untagged", "position": [0, 0, 200]}]})"}});
    w.load("S");
    auto* gate = w.obj("/Gate").getComponent<checkpoints>();
    auto* chime = w.obj("/Chime").getComponent<AudioSource>();
    gate->onTriggerEnter(w.obj("/Van"));
    EXPECT_TRUE(w.obj("/Flag").activeSelf());
    EXPECT_FALSE(chime->isPlaying());
    gate->onTriggerEnter(w.obj("/Car"));
    EXPECT_FALSE(w.obj("/Flag").activeSelf());
    EXPECT_TRUE(chime->isPlaying());
    // Without this stop the chime could still be playing from the first pass, and the last check
    // would prove nothing. The flag is already hidden by then, so ringing does not depend on it
    // being visible.
    chime->stop();
    gate->onTriggerEnter(w.obj("/Car"));
    EXPECT_TRUE(chime->isPlaying()) << "a second pass rings again";
}

}  // namespace
}  // namespace stopline::testing
