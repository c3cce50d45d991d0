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

}  // namespace
}  // namespace stopline::testing
