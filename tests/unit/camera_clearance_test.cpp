// What blocks a driving camera's view of its car: buildings as boxes, trees and lamp posts as upright
// cylinders, each only where it really stands between the two.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/camera_clearance.h"
#include "platform/media/render_components.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

TEST(CameraClearance, TheCameraMovesInFrontOfWhatStandsBetweenItAndTheCar) {
    // A building 8 m wide centred 10 m behind the car, a tree 6 m to the left, a lamp post far away.
    TestWorld w({{"S", R"({"objects": [
        {"name": "house", "position": [0, 0, -14], "components": [{"type": "MeshRenderer", "mesh": "building"}]},
        {"name": "tree", "position": [-6, 0, -4], "components": [{"type": "MeshRenderer", "mesh": "tree"}]},
        {"name": "lamp", "position": [30, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "streetlight"}]},
        {"name": "hidden", "active": false, "position": [0, 0, -3], "components": [{"type": "MeshRenderer", "mesh": "building"}]},
        {"name": "crate", "position": [0, 0, 3], "components": [{"type": "MeshRenderer", "mesh": "cube"}]},
        {"name": "sign", "position": [0, 0, 5], "components": [{"type": "MeshRenderer", "mesh": "Building"}]},
        {"name": "pole", "position": [0, 0, 6], "components": [{"type": "MeshRenderer", "mesh": "streetLight"}]}
    ]})"}});
    w.load("S");
    CameraClearance c;
    c.refresh(w.engine());
    EXPECT_EQ(c.blockers(), 3u) << "inactive objects and other meshes (of the same lengths) block nothing";
    const glm::vec3 car(0, 1.2f, 0);
    struct Case {
        const char* what;
        glm::vec3 eye;
        float lo, hi;  // the clear share expected
    };
    const Case cases[] = {
        {"nothing between", {0, 4, 8}, 1, 1},
        {"the building's near wall at 10 m of 20", {0, 4, -20}, 0.45f, 0.48f},
        {"over the roof", {0, 30, -20}, 1, 1},
        {"the tree's crown at about 2.6 m of 7", {-6, 2, -4}, 0.5f, 0.75f},
        {"past the tree's side", {-2, 3, -8}, 1, 1},
    };
    for (const Case& k : cases) {
        const float f = c.clearFraction(car, k.eye);
        EXPECT_GE(f, k.lo) << k.what;
        EXPECT_LE(f, k.hi) << k.what;
    }
}

// A city spread wide: a row of 21 buildings, one building ten times the size and a tree 2 km away.
// Whatever part of it a view crosses, what blocks it is found.
TEST(CameraClearance, EveryBlockerOfAWideCityIsFoundWhereverTheViewLies) {
    std::string objects;
    for (int k = -10; k <= 10; ++k)
        objects += R"({"name": "house)" + std::to_string(k + 10) + R"(", "position": [)" + std::to_string(k * 40) +
                   R"(, 0, -14], "components": [{"type": "MeshRenderer", "mesh": "building"}]},)";
    objects += R"({"name": "tower", "position": [1000, 0, 0], "scale": [10, 10, 10], "components": [{"type": "MeshRenderer", "mesh": "building"}]},
                  {"name": "far tree", "position": [-2000, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "tree"}]})";
    TestWorld w({{"S", R"({"objects": [)" + objects + "]}"}});
    w.load("S");
    CameraClearance c;
    c.refresh(w.engine());
    ASSERT_EQ(c.blockers(), 23u);
    struct Case {
        std::string what;
        glm::vec3 car, eye;
        float lo, hi;
    };
    std::vector<Case> cases;
    for (int k = -10; k <= 10; ++k) {
        const float x = static_cast<float>(k * 40);
        cases.push_back({"behind house " + std::to_string(k + 10), {x, 1.2f, 0}, {x, 4, -20}, 0.45f, 0.48f});
        cases.push_back({"between houses at x " + std::to_string(x + 20), {x + 20, 1.2f, 0}, {x + 20, 4, -20}, 1, 1});
    }
    cases.push_back({"the tower's wall 40 m into a 60 m view", {1000, 1.2f, -80}, {1000, 4, -20}, 0.64f, 0.67f});
    cases.push_back({"the tower from outside the city's cells", {1050, 1.2f, 0}, {1030, 4, 0}, 0.45f, 0.48f});
    cases.push_back({"past the tower's corner", {1045, 1.2f, -45}, {1060, 4, -60}, 1, 1});
    cases.push_back({"beyond every blocker", {5000, 1.2f, 0}, {5000, 4, -20}, 1, 1});
    cases.push_back({"the far tree's crown", {-2004, 1.2f, 0}, {-1996, 2, 0}, 0.1f, 0.3f});
    for (const Case& k : cases) {
        const float f = c.clearFraction(k.car, k.eye);
        EXPECT_GE(f, k.lo) << k.what;
        EXPECT_LE(f, k.hi) << k.what;
    }
}

TEST(CameraClearance, ALargeTurnedBuildingBlocksFromItsFarCorners) {
    // 24 x 12 x 24 m, turned 45 degrees: a corner reaches to about 3 m from the car along x, well
    // outside the size of a building of the usual scale.
    TestWorld w({{"S", R"({"objects": [
        {"name": "hall", "position": [20, 0, 0], "rotation": [0, 45, 0], "scale": [3, 1, 3],
         "components": [{"type": "MeshRenderer", "mesh": "building"}]}
    ]})"}});
    w.load("S");
    CameraClearance c;
    c.refresh(w.engine());
    const glm::vec3 car(0, 1.2f, 0);
    struct Case {
        const char* what;
        glm::vec3 eye;
        float lo, hi;
    };
    const Case cases[] = {
        {"towards the corner", {6, 3, 0}, 0.35f, 0.5f},
        {"away from it", {-6, 3, 0}, 1, 1},
        {"along its side, short of it", {2.5f, 1.2f, 0}, 1, 1},
        {"over it", {6, 40, 0}, 1, 1},
    };
    for (const Case& k : cases) {
        const float f = c.clearFraction(car, k.eye);
        EXPECT_GE(f, k.lo) << k.what;
        EXPECT_LE(f, k.hi) << k.what;
    }
}

TEST(CameraClearance, ManyBlockersBlockAsTheNearestOfThemAloneWould) {
    // Ten buildings along 300 m, some turned or scaled, trees and lamp posts between them, and lines
    // of sight of every length and direction across them: what all of them leave clear is what the
    // worst one alone leaves.
    std::string objects;
    for (int i = 0; i < 10; ++i) {
        if (i) objects += ",";
        objects += R"({"name": "b)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i * 30) + ", 0, " +
                   std::to_string((i % 3) * 25) + R"(], "rotation": [0, )" + std::to_string(i * 17) + R"(, 0], "scale": [)" +
                   std::to_string(1 + i % 2) + ", 1, 1], " + R"("components": [{"type": "MeshRenderer", "mesh": "building"}]})";
        // Posts at odd places, so that some stand by the edge of whatever cells the blockers are filed in.
        for (int k = 0; k < 3; ++k)
            objects += R"(, {"name": "p)" + std::to_string(i * 3 + k) + R"(", "position": [)" +
                       std::to_string(i * 30 + 7 + k * 9.3) + ", 0, " + std::to_string((i * 3 + k) % 7 * 11.7 - 12) +
                       R"(], "components": [{"type": "MeshRenderer", "mesh": ")" + ((i + k) % 2 ? "tree" : "streetlight") + R"("}]})";
    }
    TestWorld w({{"S", R"({"objects": [)" + objects + "]}"}});
    w.load("S");
    Engine& e = w.engine();
    // Short lines on a lattice over the whole street, so that some only graze a building's edge far
    // from its middle, and long ones across several buildings.
    std::vector<std::pair<glm::vec3, glm::vec3>> lines;
    for (float x = -20; x <= 300; x += 4)
        for (float z = -20; z <= 80; z += 4)
            for (int d = 0; d < 4; ++d) {
                const float turn = 0.4f + static_cast<float>(d) * 1.57f, len = d == 3 ? 60.0f : 5.0f;
                lines.push_back({{x, 1.2f, z}, {x + len * std::cos(turn), 2.0f + static_cast<float>(d), z + len * std::sin(turn)}});
            }
    CameraClearance all;
    all.refresh(e, 0);
    ASSERT_EQ(all.blockers(), 40u);
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) names.push_back("/b" + std::to_string(i));
    for (int i = 0; i < 30; ++i) names.push_back("/p" + std::to_string(i));
    std::vector<float> expected(lines.size(), 1.0f);
    for (const std::string& only : names) {
        for (const std::string& n : names) w.obj(n).setActive(n == only);
        CameraClearance one;
        one.refresh(e, 0);
        for (size_t k = 0; k < lines.size(); ++k)
            expected[k] = std::min(expected[k], one.clearFraction(lines[k].first, lines[k].second));
    }
    int blocked = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(all.clearFraction(lines[k].first, lines[k].second), expected[k]) << "line " << k;
        blocked += expected[k] < 1 ? 1 : 0;
    }
    EXPECT_GE(blocked, 100) << "the lines must meet buildings for this to tell anything";
}

// A second read keeps the blockers whose objects' world poses did not change: after each kind of
// change (written through a setter or straight into the fields, on the object or above it), what it
// holds must be what a fresh read finds.
TEST(CameraClearance, ASecondReadHoldsWhatAFreshReadFinds) {
    const std::string scene = R"({"objects": [
        {"name": "block", "position": [0, 0, 0], "children": [
            {"name": "b0", "position": [0, 0, -14], "components": [{"type": "MeshRenderer", "mesh": "building"}]},
            {"name": "b1", "position": [20, 0, -14], "rotation": [0, 30, 0], "components": [{"type": "MeshRenderer", "mesh": "building"}]},
            {"name": "t0", "position": [-8, 0, -4], "components": [{"type": "MeshRenderer", "mesh": "tree"}]},
            {"name": "l0", "position": [10, 0, 3], "components": [{"type": "MeshRenderer", "mesh": "streetlight"}]}
        ]},
        {"name": "other", "position": [40, 0, 0], "children": [
            {"name": "b2", "position": [0, 0, 10], "components": [{"type": "MeshRenderer", "mesh": "building"}]},
            {"name": "b4", "position": [-12, 0, 8], "active": false, "components": [{"type": "MeshRenderer", "mesh": "building"}]},
            {"name": "bare", "position": [-20, 0, -20], "active": false}
        ]},
        {"name": "car", "position": [5, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "car"}]}
    ]})";
    struct Change {
        const char* what;
        std::function<void(TestWorld&)> apply;
    };
    const Change changes[] = {
        {"nothing", [](TestWorld&) {}},
        {"a building moved by a setter", [](TestWorld& w) { w.obj("/block/b0").setPosition({3, 0, -12}); }},
        {"a building placed without a move", [](TestWorld& w) { w.obj("/block/b0").placeLocalPosition({-3, 0, -10}); }},
        {"a building turned without a move", [](TestWorld& w) { w.obj("/block/b1").placeLocalRotation(quatFromEulerDegrees({0, 75, 0})); }},
        {"the parent moved", [](TestWorld& w) { w.obj("/block").setPosition({4, 0, 2}); }},
        {"the parent's scale placed", [](TestWorld& w) { w.obj("/block").placeLocalScale(glm::vec3(1.5f)); }},
        {"a tree placed without a move", [](TestWorld& w) { GameObject& t = w.obj("/block/t0"); t.placeLocalPosition({2, t.localPosition().y, t.localPosition().z}); }},
        {"a building put under another parent", [](TestWorld& w) { w.obj("/block/b1").setParent(&w.obj("/other")); }},
        {"a building hidden", [](TestWorld& w) { w.obj("/other/b2").setActive(false); }},
        {"the parent hidden", [](TestWorld& w) { w.obj("/block").setActive(false); }},
        {"a building that became a tree", [](TestWorld& w) { w.obj("/block/b0").getComponent<MeshRenderer>()->mesh = "tree"; }},
        {"a car that became a building", [](TestWorld& w) { w.obj("/car").getComponent<MeshRenderer>()->mesh = "building"; }},
        {"a building destroyed", [](TestWorld& w) {
             w.engine().destroy(w.obj("/block/b1"));
             w.frames(1);
         }},
        {"a hidden building shown", [](TestWorld& w) { w.obj("/other/b4").setActive(true); }},
        {"a renderer added to a hidden object, then shown", [](TestWorld& w) {
             w.obj("/other/bare").addComponent<MeshRenderer>().mesh = "tree";
             w.obj("/other/bare").setActive(true);
         }},
        {"a building destroyed and another made at once", [](TestWorld& w) {
             w.engine().destroy(w.obj("/block/b0"));
             w.frames(1);
             GameObject& o = w.engine().createObject("b5", &w.obj("/block"));
             o.placeLocalPosition({6, 0, -20});
             o.addComponent<MeshRenderer>().mesh = "building";
         }},
        {"a building added", [](TestWorld& w) {
             GameObject& o = w.engine().createObject("b3", &w.obj("/other"));
             o.placeLocalPosition({-30, 0, -6});
             o.addComponent<MeshRenderer>().mesh = "building";
         }},
    };
    // Lines of sight from a lattice of car places in every direction, over the whole street.
    std::vector<std::pair<glm::vec3, glm::vec3>> lines;
    for (float x = -40; x <= 60; x += 3)
        for (float z = -30; z <= 20; z += 3)
            for (int d = 0; d < 3; ++d) {
                const float turn = 0.3f + static_cast<float>(d) * 2.1f;
                lines.push_back({{x, 1.2f, z}, {x + 12 * std::cos(turn), 3.0f, z + 12 * std::sin(turn)}});
            }
    for (const Change& change : changes) {
        TestWorld w({{"S", scene}});
        w.load("S");
        Engine& e = w.engine();
        CameraClearance kept;
        kept.refresh(e, 0);
        std::vector<float> before;
        for (const auto& [a, b] : lines) before.push_back(kept.clearFraction(a, b));
        change.apply(w);
        kept.refresh(e, 0);
        CameraClearance fresh;
        fresh.refresh(e, 0);
        EXPECT_EQ(kept.blockers(), fresh.blockers()) << change.what;
        int differ = 0, moved = 0;
        for (size_t k = 0; k < lines.size(); ++k) {
            const float f = fresh.clearFraction(lines[k].first, lines[k].second);
            differ += kept.clearFraction(lines[k].first, lines[k].second) != f ? 1 : 0;
            moved += before[k] != f ? 1 : 0;
        }
        EXPECT_EQ(differ, 0) << change.what;
        // The change must show in some view, or the case proves nothing.
        if (std::string(change.what) != "nothing") {
            EXPECT_GT(moved, 0) << change.what;
        }
    }
}

}  // namespace
}  // namespace stopline::testing
