// What blocks a driving camera's view of its car: buildings as boxes, trees and lamp posts as upright
// cylinders, each only where it really stands between the two.
#include <gtest/gtest.h>

#include "level/camera_clearance.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

TEST(CameraClearance, TheCameraMovesInFrontOfWhatStandsBetweenItAndTheCar) {
    // A building 8 m wide centred 10 m behind the car, a tree 6 m to the left, a lamp post far away.
    TestWorld w({{"S", R"({"objects": [
        {"name": "house", "position": [0, 0, -14], "components": [{"type": "MeshRenderer", "mesh": "building"}]},
        {"name": "tree", "position": [-6, 0, -4], "components": [{"type": "MeshRenderer", "mesh": "tree"}]},
        {"name": "lamp", "position": [30, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "streetlight"}]},
        {"name": "hidden", "active": false, "position": [0, 0, -3], "components": [{"type": "MeshRenderer", "mesh": "building"}]}
    ]})"}});
    w.load("S");
    CameraClearance c;
    c.refresh(w.engine());
    EXPECT_EQ(c.blockers(), 3u) << "inactive objects block nothing";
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

}  // namespace
}  // namespace stopline::testing
