// The driving-mode finish is seen through the finish zone's own camera, which looks back at the car
// where it comes to rest, rather than through a view held from the moment the chase camera went away.
#include <glm/gtc/matrix_transform.hpp>

#include "level_scene.h"
#include "platform/media/drawn_camera.h"
#include "rules/gameplaynew.h"

namespace stopline::testing {
namespace {

class DrivingFinishView : public SchoolScene, public ::testing::WithParamInterface<int> {};

TEST_P(DrivingFinishView, TheFinishIsSeenThroughTheZonesCameraWithTheCarInView) {
    const int level = GetParam();
    schoolLevel(level);
    gm().enginesound();
    runFor(3.1);
    ASSERT_EQ(drawnCamera(engine()).object->name, "drivecamera");
    GameObject& finish = *gm().levelContents[level]->find("Finish").get();
    car().setPosition(finish.position());  // at the zone, as the car drives in
    car().getComponent<Gameplaynew>()->onTriggerEnter(finish);
    for (double t : {2.0, 8.0}) {  // the celebration, then the completion panel
        runFor(t - (t > 2 ? 2.0 : 0.0));
        const DrawnCamera cam = drawnCamera(engine());
        ASSERT_TRUE(cam.camera) << "at " << t << " s a held view stands in";
        EXPECT_EQ(cam.object->name, "finish_view");
        if (!car().activeInHierarchy()) continue;  // put away once the panel is up
        const glm::mat4 camWorld = glm::translate(glm::mat4(1), cam.position) * glm::mat4_cast(cam.rotation);
        const glm::mat4 view = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(camWorld);
        const glm::mat4 proj = glm::perspective(glm::radians(cam.fieldOfView), 16.0f / 9.0f, cam.nearClip, cam.farClip);
        const glm::vec4 clip = proj * view * glm::vec4(car().position() + glm::vec3(0, 0.8f, 0), 1);
        ASSERT_GT(clip.w, 0) << "the car is behind the camera";
        EXPECT_LT(std::abs(clip.x / clip.w), 0.6f);
        EXPECT_LT(std::abs(clip.y / clip.w), 0.6f);
    }
    EXPECT_EQ(sceneFaults(), 0);
}

INSTANTIATE_TEST_SUITE_P(DrivingLevels, DrivingFinishView, ::testing::Range(10, 15),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

}  // namespace
}  // namespace stopline::testing
