// Which camera draws the view: the enabled camera on an active object with the highest depth, the
// first in hierarchy order among equals, whatever order the cameras came on in; with none on, the
// last one's view held.
#include <functional>

#include <gtest/gtest.h>

#include "platform/media/drawn_camera.h"
#include "platform/media/render_components.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

// Three cameras of depth 1 (B/B1, B/B2, C), one of depth 0, one of depth 5 on a hidden object and
// one of depth 9 switched off.
const char* kScene = R"({"objects": [
    {"name": "A", "position": [1, 0, 0], "components": [{"type": "Camera", "depth": 0}]},
    {"name": "B", "children": [
        {"name": "B1", "position": [2, 0, 0], "components": [{"type": "Camera", "depth": 1}]},
        {"name": "B2", "position": [3, 0, 0], "components": [{"type": "Camera", "depth": 1}]}]},
    {"name": "C", "position": [4, 0, 0], "components": [{"type": "Camera", "depth": 1}, {"type": "Camera", "depth": 1, "fieldOfView": 30}]},
    {"name": "D", "active": false, "position": [5, 0, 0], "components": [{"type": "Camera", "depth": 5}]},
    {"name": "E", "position": [6, 0, 0], "components": [{"type": "Camera", "depth": 9, "enabled": false}]}
]})";

// One case of the suite: after a fresh load of the scene, change is applied once and the camera
// found must be on the object at the path drawn.
struct Choice {
    const char* what;
    std::function<void(TestWorld&)> change;
    const char* drawn;  // the object whose camera draws
    // 60 is what a camera shows when its data gives no fieldOfView. Only the second camera on C
    // has 30, so this number tells the two cameras on C apart, which the path alone cannot.
    float fieldOfView = 60;
};

class DrawnCameraChoice : public ::testing::TestWithParam<Choice> {};

// Gives the first Camera on the object. For /C that is the one without a fieldOfView. The path
// must name an object with a Camera, since the result is dereferenced unchecked.
Camera& cameraOf(TestWorld& w, const char* path) { return *w.obj(path).getComponent<Camera>(); }

TEST_P(DrawnCameraChoice, HighestDepthThenHierarchyOrder) {
    const Choice& c = GetParam();
    TestWorld w({{"S", kScene}});
    w.load("S");
    c.change(w);
    // The case that destroys objects needs this frame, because a destroyed object is still found
    // until the frame ends.
    w.frames(1);
    const DrawnCamera d = drawnCamera(w.engine());
    // Stops a case that found no camera here, before object is dereferenced below.
    ASSERT_NE(d.object, nullptr) << c.what;
    EXPECT_EQ(d.object->path(), c.drawn) << c.what;
    // A held view also has a position, so this makes sure that a camera which is on gave the
    // answer.
    EXPECT_FALSE(d.held) << c.what;
    EXPECT_FLOAT_EQ(d.fieldOfView, c.fieldOfView) << c.what;
    EXPECT_EQ(d.position, w.obj(c.drawn).position()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawnCameraChoice,
    ::testing::Values(
        Choice{"as loaded: the first of the depth-1 cameras", [](TestWorld&) {}, "/B/B1"},
        Choice{"the first one's object hidden", [](TestWorld& w) { w.obj("/B/B1").hide(); }, "/B/B2"},
        Choice{"the first one switched off", [](TestWorld& w) { cameraOf(w, "/B/B1").setEnabled(false); }, "/B/B2"},
        Choice{"switched off and on again: hierarchy order, not the order they came on",
               [](TestWorld& w) {
                   // Off and on again makes B1 the last of the depth-1 cameras to come on. A
                   // choice by that order would give B2.
                   cameraOf(w, "/B/B1").setEnabled(false);
                   cameraOf(w, "/B/B1").setEnabled(true);
               },
               "/B/B1"},
        Choice{"the parent of both hidden: the first camera on C", [](TestWorld& w) { w.obj("/B").hide(); }, "/C"},
        Choice{"C moved before B", [](TestWorld& w) { w.obj("/C").setSiblingIndex(0); }, "/C"},
        Choice{"the first camera on C switched off: its second",
               [](TestWorld& w) {
                   // With B hidden and C's first camera off, the second one is the only depth-1
                   // camera left on, and it beats A's depth 0.
                   w.obj("/B").hide();
                   cameraOf(w, "/C").setEnabled(false);
               },
               "/C", 30},
        Choice{"a hidden object of higher depth shown", [](TestWorld& w) { w.obj("/D").show(); }, "/D"},
        Choice{"a camera of higher depth switched on", [](TestWorld& w) { cameraOf(w, "/E").setEnabled(true); }, "/E"},
        Choice{"the depth-1 cameras destroyed",
               [](TestWorld& w) {
                   // Once B and C are gone, D is still hidden and E switched off, so A draws
                   // although its depth of 0 is the lowest.
                   w.engine().destroy(w.obj("/B"));
                   w.engine().destroy(w.obj("/C"));
               },
               "/A"},
        Choice{"B kept across scenes: the scene's roots come first",
               [](TestWorld& w) {
                   w.engine().dontDestroyOnLoad(w.obj("/B"));
                   // Raises A to a tie with B1, B2 and C at depth 1, so that only the order of the
                   // roots decides.
                   cameraOf(w, "/A").depth = 1;
               },
               "/A"},
        Choice{"a camera added at run time with a higher depth",
               [](TestWorld& w) { w.obj("/A").addComponent<Camera>().depth = 3; }, "/A"}));

TEST(DrawnCamera, WithNoCameraOnTheLastViewIsHeldUntilTheNextScene) {
    TestWorld w({{"S", kScene}});
    w.load("S");
    // Without B and C, A is the only camera on. The frame and the lookup after it make A's view
    // the last one drawn, which is the view expected to be held later.
    w.obj("/B").hide();
    w.obj("/C").hide();
    w.frames(1);
    EXPECT_EQ(drawnCamera(w.engine()).object, &w.obj("/A"));
    w.engine().destroy(w.obj("/A"));
    w.frames(1);
    DrawnCamera d = drawnCamera(w.engine());
    // The held view keeps its position but has no camera, so a caller must not take a filled
    // position as a sign that a camera is on.
    EXPECT_TRUE(d.held);
    EXPECT_EQ(d.camera, nullptr);
    EXPECT_EQ(d.position, glm::vec3(1, 0, 0)) << "where A's camera stood";
    w.load("S");  // a new scene forgets the view held
    w.obj("/B").hide();
    w.obj("/C").hide();
    // The new scene brings its own A, so that has to be hidden too. With no camera on and no
    // earlier view to hold, the result tests as false.
    w.obj("/A").hide();
    w.frames(1);
    EXPECT_FALSE(drawnCamera(w.engine()));
}

}  // namespace
}  // namespace stopline::testing
