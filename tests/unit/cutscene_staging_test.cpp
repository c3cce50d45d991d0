// The lessons' cut-scenes take place in the city where their levels are played: the demo car drives
// on the city's roads, and the cut-scene's camera frames what the hint is about, large enough to see
// and clear of the hint card, with nothing of the city between.
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "level/camera_clearance.h"
#include "level/cutscene_camera.h"
#include "level_scene.h"
#include "platform/media/drawn_camera.h"

namespace stopline::testing {
namespace {

// The city's roads as rectangles on the ground (the plane mesh is 10 m square).
struct Road {
    glm::mat4 toLocal;  // world -> the road's unit frame, half extents 1
};

std::vector<Road> cityRoads(Engine& e) {
    std::vector<Road> roads;
    GameObject* list = e.findByPath("/city/roads");
    if (!list) return roads;
    for (ObjectId id : list->children()) {
        GameObject* r = e.get(id);
        glm::mat4 world = r->worldMatrix() * glm::scale(glm::mat4(1), glm::vec3(5, 1, 5));
        roads.push_back({glm::inverse(world)});
    }
    return roads;
}

bool onARoad(const std::vector<Road>& roads, glm::vec3 p) {
    for (const Road& r : roads) {
        glm::vec3 l = glm::vec3(r.toLocal * glm::vec4(p.x, 0, p.z, 1));
        if (std::abs(l.x) <= 1 && std::abs(l.z) <= 1) return true;
    }
    return false;
}

// Where a point falls in a 16:9 picture, as the renderer projects it (-1 .. 1 across and up).
glm::vec2 onScreen(const DrawnCamera& cam, glm::vec3 p) {
    const glm::mat4 camWorld = glm::translate(glm::mat4(1), cam.position) * glm::mat4_cast(cam.rotation);
    const glm::mat4 view = glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(camWorld);
    const glm::mat4 proj = glm::perspective(glm::radians(cam.fieldOfView), 16.0f / 9.0f, cam.nearClip, cam.farClip);
    const glm::vec4 clip = proj * view * glm::vec4(p, 1);
    if (clip.w <= 0) return glm::vec2(9);  // behind the camera
    return glm::vec2(clip) / clip.w;
}

class CutsceneStaging : public SchoolScene, public ::testing::WithParamInterface<int> {};

TEST_P(CutsceneStaging, TheDemoCarDrivesOnTheCitysRoadsInThePicture) {
    const int level = GetParam();
    schoolLevel(level);
    const std::vector<Road> roads = cityRoads(engine());
    ASSERT_GE(roads.size(), 10u) << "the city is built before the intro";
    GameObject& demo = *gm().cutscenes[level]->find("demo_car_0").get();
    int seen = 0;
    while (gm().cutscenes[level]->activeSelf() && engine().time() < 30) {
        runFor(0.25);
        if (!demo.activeInHierarchy()) continue;
        ++seen;
        const glm::vec3 p = demo.position();
        ASSERT_TRUE(onARoad(roads, p)) << "level " << level << " at " << engine().time() << " s: the demo car at "
                                       << p.x << " " << p.z << " is off the city's roads";
        // The camera that shows it stands in the city too, not beyond its edge, and keeps the car in
        // the picture, at a turn too.
        const DrawnCamera cam = drawnCamera(engine());
        ASSERT_TRUE(cam.camera);
        EXPECT_LT(std::abs(cam.position.x), 150.0f);
        EXPECT_LT(std::abs(cam.position.z), 180.0f);
        if (cam.object->name != "cut_camera") continue;
        const glm::vec2 at = onScreen(cam, p + glm::vec3(0, 0.8f, 0));
        EXPECT_LT(std::abs(at.x), 1.0f) << "level " << level << " at " << engine().time() << " s: the car is out of the picture";
        EXPECT_LT(std::abs(at.y), 1.0f) << "level " << level << " at " << engine().time() << " s: the car is out of the picture";
    }
    EXPECT_GT(seen, 8) << "the demo car drives for a while";
}

INSTANTIATE_TEST_SUITE_P(Lessons, CutsceneStaging, ::testing::Range(0, 9),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

// What each lesson is about, and a moment its hint speaks of it.
struct Subject {
    int level;
    double at;
    const char* path;  // under the cut-scene
    float height = 0.2f;  // the least share of the picture's height it takes (a lone lamp is small)
};

class CutsceneFraming : public SchoolScene, public ::testing::WithParamInterface<Subject> {};

TEST_P(CutsceneFraming, TheCameraFramesWhatTheHintIsAbout) {
    const Subject c = GetParam();
    schoolLevel(c.level);
    runUntil(c.at);
    GameObject* subject = gm().cutscenes[c.level]->find(c.path).get();
    ASSERT_TRUE(subject && subject->activeInHierarchy()) << c.path;
    const DrawnCamera cam = drawnCamera(engine());
    ASSERT_TRUE(cam.camera);
    ASSERT_EQ(cam.object->name, "cut_camera");

    std::vector<glm::vec3> corners;
    std::function<void(const GameObject&)> collect = [&](const GameObject& o) {
        if (!o.activeInHierarchy()) return;
        if (auto* mr = o.getComponent<MeshRenderer>()) meshCorners(o, mr->mesh, corners);
        for (ObjectId id : o.children()) collect(*engine().get(id));
    };
    collect(*subject);
    ASSERT_FALSE(corners.empty());

    float top = -2, bottom = 2;
    glm::vec3 centre(0);
    for (const glm::vec3& p : corners) {
        const glm::vec2 ndc = onScreen(cam, p);
        EXPECT_LE(std::abs(ndc.x), 1.0f) << c.path << " runs off the side of the picture";
        top = std::max(top, ndc.y), bottom = std::min(bottom, ndc.y);
        centre += p / static_cast<float>(corners.size());
    }
    // Below the hint card (the upper quarter of the picture) and above the lower bar, and a good
    // part of the picture's height.
    EXPECT_LE(top, 0.5f) << c.path << " reaches under the hint card";
    EXPECT_GE(bottom, -0.8f) << c.path << " reaches under the lower bar";
    EXPECT_GE((top - bottom) / 2, c.height) << c.path << " is a speck: " << (top - bottom) / 2 << " of the picture's height";

    CameraClearance clearance;
    clearance.refresh(engine(), 0);
    EXPECT_FLOAT_EQ(clearance.clearFraction(centre, cam.position, 0), 1.0f) << "the city stands between";
}

INSTANTIATE_TEST_SUITE_P(Lessons, CutsceneFraming,
                         ::testing::Values(Subject{1, 9.1, "part2_demo/stop_sign"}, Subject{2, 10.5, "part3_signal"},
                                           Subject{2, 13.5, "part3_signal"},
                                           Subject{3, 10.3, "part2_demo/speed_sign_50"},
                                           Subject{4, 8.5, "part3_waiting", 0.1f}, Subject{4, 14, "part4_crossing"},
                                           Subject{4, 17.5, "part6_light_green", 0.05f},
                                           Subject{5, 10.3, "part2_demo/yield_sign"},
                                           Subject{6, 9.1, "part2_demo/stop_sign"},
                                           Subject{8, 8.6, "part2_demo/no_entry_sign"}),
                         [](const auto& info) {
                             std::string n = info.param.path;
                             for (char& ch : n)
                                 if (ch == '/') ch = '_';
                             return "level" + std::to_string(info.param.level) + "_" + n + "_at" +
                                    std::to_string(static_cast<int>(info.param.at * 10));
                         });

}  // namespace
}  // namespace stopline::testing
