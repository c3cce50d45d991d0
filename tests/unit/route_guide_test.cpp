// The route guide of school-driving levels: arrows over the road ahead of the car along the level's
// route, and the map with the car on it, only while the player drives.
#include <gtest/gtest.h>

#include "app/autopilot.h"
#include "level/route_guide.h"
#include "level_scene.h"
#include "platform/media/render_components.h"
#include "platform/ui/ui_components.h"

namespace stopline::testing {
namespace {

class RouteGuideTest : public SchoolScene {};

TEST_F(RouteGuideTest, ArrowsLeadTheWayAheadOfTheCarAndTheMapShowsIt) {
    schoolLevel(0);
    auto* guide = static_cast<RouteGuide*>(engine().componentsOfType("RouteGuide").at(0));
    Autopilot pilot(engine(), DrivingStyle::Careful);
    struct Leave {
        Autopilot& p;
        ~Leave() { p.detach(); }  // before the engine goes
    } leave{pilot};
    runFor(1);
    // The intro: nothing of the guide is seen yet.
    for (Component* c : engine().componentsOfType("MeshRenderer"))
        if (c->gameObject().name == "RouteArrow") {
            EXPECT_EQ(static_cast<MeshRenderer*>(c)->tint.w, 0.0f);
        }
    runFor(29);
    ASSERT_FALSE(guide->route().empty());
    GameObject* car = Gamemanager::instance->playerCar().get();
    ASSERT_TRUE(car);
    const glm::vec2 at(car->position().x, car->position().z);
    const float progress = guide->progress();
    EXPECT_GT(progress, 10.0f) << "the car has driven along the route";
    int shown = 0;
    float nearest = 1e9f;
    for (Component* c : engine().componentsOfType("MeshRenderer")) {
        if (c->gameObject().name != "RouteArrow") continue;
        const auto* mr = static_cast<MeshRenderer*>(c);
        if (mr->tint.w <= 0) continue;
        ++shown;
        const glm::vec3 p = c->gameObject().position();
        nearest = std::min(nearest, glm::distance(glm::vec2(p.x, p.z), at));
    }
    EXPECT_GE(shown, 3);
    EXPECT_GT(nearest, 5.0f);
    EXPECT_LT(nearest, 15.0f) << "the first arrow stands a little ahead of the car";
    // The car's mark lies inside the map.
    GameObject* map = nullptr;
    GameObject* mark = nullptr;
    for (Component* c : engine().componentsOfType("Image")) {
        if (c->gameObject().name == "RouteMap") map = &c->gameObject();
        if (c->gameObject().name == "RouteCar") mark = &c->gameObject();
    }
    ASSERT_TRUE(map && mark);
    const auto* mapRect = map->getComponent<RectTransform>();
    const glm::vec2 m = mark->getComponent<RectTransform>()->anchoredPosition;
    EXPECT_LE(std::abs(m.x - mapRect->anchoredPosition.x), mapRect->sizeDelta.x / 2);
    EXPECT_LE(std::abs(m.y - mapRect->anchoredPosition.y), mapRect->sizeDelta.y / 2);
    EXPECT_GT(mark->getComponent<Image>()->color.w, 0.0f);
    EXPECT_FALSE(map->getComponent<Image>()->raycastTarget) << "the map never takes a press";
}

}  // namespace
}  // namespace stopline::testing
