// The school-driving scene's data holds what the controller, the panels and the rule judge address.
#include <cstdio>
#include <set>

#include "level_scene.h"
#include "state/car_models.h"
#include "platform/media/render_components.h"
#include "platform/ui/ui_components.h"

namespace stopline::testing {
namespace {

// The words a player reads on an object and everything below it.
std::string wording(GameObject& o) {
    // Goes down the tree depth first and does not look at activeSelf, so pages that are still
    // hidden give their words too.
    std::string s;
    // The space keeps the words of neighbouring labels from running together.
    if (auto* t = o.getComponent<Text>()) s += t->text() + " ";
    for (int c = 0; c < o.childCount(); ++c)
        if (GameObject* k = o.child(c).get()) s += wording(*k);
    return s;
}

// Lists read by fixed numbers need a minimum length, while lists with one entry per level or car
// need the exact one.
TEST_F(SchoolScene, ArraysAreLongEnoughForEveryIndexTheGameUses) {
    schoolLevel(0);
    // Hint numbers go up to 28, the "-50" notice, so 29 entries are the least that will do.
    EXPECT_GE(gm().startscenecpnls.size(), 29);
    EXPECT_GE(gm().All_pnls.size(), 12);
    EXPECT_GE(gm().All_Slides.size(), 4);
    EXPECT_EQ(gm().testscens.size(), 6);
    EXPECT_GE(gm().allsounds.size(), 16);
    EXPECT_GE(gm().bgmusic.size(), 5);
    EXPECT_EQ(gm().cutscenes.size(), 10);
    // LevelNo2 runs from 0 to 14, ten school levels and five driving levels, and the next two
    // lists are indexed the same way. Only the school levels have cut-scenes, hence ten of those.
    EXPECT_EQ(gm().levelContents.size(), 15);
    EXPECT_EQ(gm().startpos.size(), 15);
    EXPECT_EQ(gm().Targetfinish.size(), 15);
    // One entry per parking level, LevelNo 0 to 19.
    EXPECT_EQ(gm().levelPrefabs.size(), 20);
    EXPECT_EQ(gm().position_parking.size(), 20);
    // One car for each CarNo from 0 to 4.
    EXPECT_EQ(gm().playercars.size(), 5);
    EXPECT_EQ(gm().lvl_bar_2_text.size(), 5);
    EXPECT_EQ(gm().signaslsfsalse.size(), 5);
    EXPECT_EQ(gm().signaslsfsalse2.size(), 5);
    for (int i = 0; i < gm().allsounds.size(); ++i) {
        ASSERT_NE(gm().allsounds[i], nullptr) << i;
        EXPECT_TRUE(gm().allsounds[i]->recipe.contains("kind")) << gm().allsounds[i]->name;
    }
}

TEST_F(SchoolScene, EveryHintSaysSomethingAndItsPagesAreWhereTheIntroLooks) {
    schoolLevel(0);
    for (int n = 0; n < gm().startscenecpnls.size(); ++n) {
        if (n == 0 || n == 2) continue;  // the backdrop and the fade
        GameObject* h = gm().startscenecpnls[n].get();
        ASSERT_NE(h, nullptr) << n;
        EXPECT_FALSE(wording(*h).empty()) << "hint " << n;
    }
    // Pages the intro shows by index, each with its own words.
    const std::pair<int, int> pages[] = {{1, 2}, {7, 1}, {12, 4}, {14, 1}, {17, 1}, {21, 1}, {24, 1}, {27, 2}};
    // Each pair is a hint and the index of its last page, so {12, 4} means children 0 to 4 of hint
    // 12, five pages in all.
    for (auto [hint, last] : pages) {
        GameObject& h = *gm().startscenecpnls[hint].get();
        std::set<std::string> seen;
        for (int c = 0; c <= last; ++c) {
            GameObject* p = h.child(c).get();
            ASSERT_NE(p, nullptr) << "hint " << hint << " page " << c;
            // Only page 0 may be active in the scene file. A second active page would be drawn
            // together with the first.
            EXPECT_EQ(p->activeSelf(), c == 0) << "hint " << hint << " page " << c;
            // insert reports false when the same words were already seen. The set is new for each
            // hint, so two hints may share a text, but two pages of one hint may not.
            EXPECT_TRUE(seen.insert(wording(*p)).second) << "hint " << hint << " page " << c << " repeats";
        }
    }
    // The rule judge's notices: what it costs or pays is on the notice.
    for (int n : {3, 9, 15, 22, 25}) EXPECT_NE(wording(*gm().startscenecpnls[n].get()).find("-20"), std::string::npos) << n;
    // These look at the wording alone. An amount changed in the rules has to be changed in the
    // scene's text as well.
    EXPECT_NE(wording(*gm().startscenecpnls[10].get()).find("+20"), std::string::npos);
    EXPECT_NE(wording(*gm().startscenecpnls[19].get()).find("+50"), std::string::npos);
    EXPECT_NE(wording(*gm().startscenecpnls[28].get()).find("-50"), std::string::npos);
    EXPECT_NE(wording(*gm().startscenecpnls[16].get()).find("50 km/h"), std::string::npos);
}

TEST_F(SchoolScene, CutScenesHaveTheirPartsAndADemoCarPerModel) {
    parkingLevel(0);  // no intro: everything as the scene file has it
    for (int l = 0; l < 10; ++l) {
        GameObject& cs = *gm().cutscenes[l].get();
        EXPECT_GE(cs.childCount(), 7) << l;
        EXPECT_FALSE(cs.activeSelf()) << l;
        EXPECT_FALSE(cs.child(2)->activeSelf()) << "part 2 shows with the demonstration, level " << l;
    }
    // The third cut-scene is addressed one level deeper than the others, so the children of its
    // parts 3 and 4 are counted too.
    EXPECT_GE(gm().cutscenes[2].child(3)->childCount(), 3);
    EXPECT_GE(gm().cutscenes[2].child(4)->childCount(), 2);
    // The position in this array is the cut-scene's index: scencscar is entry 0 and scencscarlvl9
    // is entry 8.
    RefList<ObjectRef>* demos[] = {&gm().scencscar,     &gm().scencscarlvl2, &gm().scencscarlvl3,
                                   &gm().scencscarlvl4, &gm().scencscarlvl5, &gm().scencscarlvl6,
                                   &gm().scencscarlvl7, &gm().scencscarlvl8, &gm().scencscarlvl9};
    for (int l = 0; l < 9; ++l) {
        ASSERT_EQ(demos[l]->size(), 5) << l;
        for (int k = 0; k < 5; ++k) {
            // First index the level, second the car model: demos[8] at 4 is the fifth model in the
            // ninth level's demonstration.
            GameObject& car = *(*demos[l])[k].get();
            auto* f = car.getComponent<WaypointFollower>();
            ASSERT_NE(f, nullptr) << l << "/" << k;
            // A path needs at least a start and an end.
            EXPECT_GE(f->waypoints.size(), 2u);
            EXPECT_FALSE(f->loop);
            EXPECT_GE(car.childCount(), 1) << "the demo car's light";
            auto* mesh = car.getComponent<MeshRenderer>();
            auto* own = gm().playercars[k].getComponent<MeshRenderer>();
            ASSERT_TRUE(mesh && own);
            // Entry k must be the same model in both lists, or the demonstration would show a car
            // other than the one the player chose.
            EXPECT_EQ(mesh->material, own->material) << "the demo car is the player's model";
        }
    }
}

TEST_F(SchoolScene, PlayerCarsAndLevelContentHoldWhatTheRulesAddress) {
    schoolLevel(0);
    for (int k = 0; k < 5; ++k) {
        GameObject& car = *gm().playercars[k].get();
        EXPECT_EQ(car.tag, "Player");
        EXPECT_NE(car.getComponent<Rigidbody>(), nullptr);
        EXPECT_NE(car.getComponent<BoxCollider>(), nullptr);
        EXPECT_NE(car.getComponent<VehicleController>(), nullptr);
        ASSERT_NE(car.getComponent<MeshRenderer>(), nullptr);
        EXPECT_EQ(car.getComponent<MeshRenderer>()->mesh, carModel(k).mesh) << "each car its own body";
        EXPECT_GE(car.childCount(), 2);
    }
    // Children are reached by number here, so the counts are the highest index plus one: eight
    // children make index 7 valid.
    EXPECT_GE(gm().levelContents[4]->childCount(), 8);
    EXPECT_GE(gm().levelContents[7]->childCount(), 1);
    // Fatal, because the next line goes on into child 0.
    ASSERT_GE(gm().levelContents[12]->childCount(), 1);
    EXPECT_GE(gm().levelContents[12].child(0)->childCount(), 3);
    for (int l = 0; l < 15; ++l) {
        GameObject* finish = gm().levelContents[l]->find("Finish").get();
        ASSERT_NE(finish, nullptr) << l;
        auto* zone = finish->getComponent<BoxCollider>();
        ASSERT_NE(zone, nullptr);
        EXPECT_TRUE(zone->isTrigger());
        // The two groups of levels use the finish object differently. Levels 0 to 9 need something
        // below its first child, while levels 10 to 14 need six children with an Animator on
        // numbers 1, 2 and 3.
        if (l <= 9) {
            EXPECT_GE(finish->child(0)->childCount(), 1) << l;
        } else {
            ASSERT_GE(finish->childCount(), 6) << l;
            for (int c = 1; c <= 3; ++c) EXPECT_NE(finish->child(c)->getComponent<Animator>(), nullptr) << l;
        }
    }
}

TEST_F(SchoolScene, EveryParkingTemplateHasAFinishBayAndObstacles) {
    for (int l = 0; l < 20; ++l) {
        parkingLevel(l);
        char name[32];
        // Template names count from 1 and have two digits: level 0 is /parking_level_01 and level
        // 19 is /parking_level_20.
        std::snprintf(name, sizeof name, "/parking_level_%02d", l + 1);
        GameObject* level = engine().findByPath(name);
        ASSERT_NE(level, nullptr) << name;
        int bays = 0, obstacles = 0;
        for (int c = 0; c < level->childCount(); ++c) {
            GameObject& o = *level->child(c).get();
            // Only direct children of the template are counted. A bay needs both the tag and a
            // trigger collider, so a tagged object without one is not counted and the total falls
            // short of 1.
            if (o.tag == "FinishP" && o.getComponent<BoxCollider>() && o.getComponent<BoxCollider>()->isTrigger()) ++bays;
            // Any collider will do for an obstacle, trigger or not.
            if (o.tag == "Fail" && o.getComponent<BoxCollider>()) ++obstacles;
        }
        EXPECT_EQ(bays, 1) << name;
        EXPECT_GE(obstacles, 2) << name;
        EXPECT_EQ(sceneFaults(), 0) << name;
    }
}

}  // namespace
}  // namespace stopline::testing
