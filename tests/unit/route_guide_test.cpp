// The route guide of school-driving levels: arrows over the road ahead of the car along the level's
// route, and the map with the car on it, only while the player drives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/autopilot.h"
#include "level/route_guide.h"
#include "level_scene.h"
#include "platform/media/render_components.h"
#include "platform/ui/ui_components.h"

namespace stopline::testing {
namespace {

class RouteGuideTest : public SchoolScene {
protected:
    // The first lesson with the careful autopilot at the wheel; it lets go when this ends, before the engine goes.
    struct Piloted {
        explicit Piloted(Engine& e)
            : guide(static_cast<RouteGuide*>(e.componentsOfType("RouteGuide").at(0))), pilot(e, DrivingStyle::Careful) {}
        ~Piloted() { pilot.detach(); }
        RouteGuide* guide;
        Autopilot pilot;
    };
    // The lesson driven for `seconds`.
    std::unique_ptr<Piloted> drive(double seconds) {
        schoolLevel(0);
        auto p = std::make_unique<Piloted>(engine());
        runFor(seconds);
        return p;
    }
};

TEST_F(RouteGuideTest, ArrowsLeadTheWayAheadOfTheCarAndTheMapShowsIt) {
    const auto piloted = drive(1);
    RouteGuide* guide = piloted->guide;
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

// The map's marks are painted only when what they show changes. After the guide hid them (the car
// not driven for a moment) or the map moved, every mark must show again what it showed, moved with it.
TEST_F(RouteGuideTest, MarksComeBackAfterTheGuideHidThemAndFollowTheMap) {
    struct Case {
        const char* what;
        std::function<void(RouteGuide&)> interrupt, resume;
        glm::vec2 shift;  // how far the map moved
    };
    auto driveCamera = [] { return Gamemanager::instance->drivecamera.get(); };
    ObjectRef camera;  // the drive camera while another stands in for it
    const Case cases[] = {
        // (No object turns inactive: the guide hides with the tree as it was.)
        {"the drive camera swapped for a hidden level's root for a frame",
         [&](RouteGuide&) {
             Gamemanager& gm = *Gamemanager::instance;
             camera = gm.drivecamera;
             gm.drivecamera = gm.levelContents[1];
             ASSERT_FALSE(gm.drivecamera->activeInHierarchy());
         },
         [&](RouteGuide&) { Gamemanager::instance->drivecamera = camera; }, {0, 0}},
        {"the drive camera hidden for a frame", [&](RouteGuide&) { driveCamera()->setActive(false); },
         [&](RouteGuide&) { driveCamera()->setActive(true); }, {0, 0}},
        {"the car hidden for a frame", [](RouteGuide&) { Gamemanager::instance->playerCar()->setActive(false); },
         [](RouteGuide&) { Gamemanager::instance->playerCar()->setActive(true); }, {0, 0}},
        {"the map moved", [](RouteGuide& g) { g.mapPosition += glm::vec2(-40, 25); }, [](RouteGuide&) {}, {-40, 25}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto piloted = drive(30);
        RouteGuide* guide = piloted->guide;
        struct Seen {
            glm::vec2 at;
            Color color;
        };
        auto dots = [&] {
            std::vector<Seen> out;
            for (Component* c : engine().componentsOfType("Image"))
                if (c->gameObject().name == "RouteDot" || c->gameObject().name == "RouteFinish")
                    out.push_back({c->gameObject().getComponent<RectTransform>()->anchoredPosition,
                                   static_cast<Image*>(c)->color});
            return out;
        };
        const std::vector<Seen> before = dots();
        ASSERT_GT(before.size(), 10u);
        k.interrupt(*guide);
        engine().runFrame();
        k.resume(*guide);
        engine().runFrame();
        const std::vector<Seen> after = dots();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].at, before[i].at + k.shift) << "mark " << i;
            EXPECT_EQ(after[i].color, before[i].color) << "mark " << i;
        }
    }
}

// While the car stands the arrows are left where they were placed. Whatever happens to them or to
// the guide meanwhile, each shown arrow must stand on the route where its distance ahead puts it.
TEST_F(RouteGuideTest, ArrowsOfAStandingCarStayWhereTheRoutePutsThem) {
    struct Case {
        const char* what;
        std::function<void(RouteGuide&, std::vector<GameObject*>&)> meanwhile;
    };
    auto driveCamera = [] { return Gamemanager::instance->drivecamera.get(); };
    const Case cases[] = {
        {"nothing", [](RouteGuide&, std::vector<GameObject*>&) {}},
        {"an arrow moved away", [](RouteGuide&, std::vector<GameObject*>& a) { a.at(1)->setPosition({0, -50, 0}); }},
        {"an arrow turned", [](RouteGuide&, std::vector<GameObject*>& a) { a.at(0)->setRotation(glm::quat(0, 1, 0, 0)); }},
        {"the spacing changed", [](RouteGuide& g, std::vector<GameObject*>&) { g.spacing = 11; }},
        {"an arrow put under a turned and moved parent", [&](RouteGuide&, std::vector<GameObject*>& a) {
             GameObject& holder = engine().createObject("Holder");
             holder.setPosition({5, 1, -3});
             holder.setRotation(quatFromEulerDegrees({0, 40, 0}));
             a.at(2)->setParent(&holder, true);
         }},
        {"hidden for a frame", [&](RouteGuide&, std::vector<GameObject*>&) {
             driveCamera()->setActive(false);
             engine().runFrame();
             driveCamera()->setActive(true);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto piloted = drive(30);
        RouteGuide* guide = piloted->guide;
        vehicle().frozen = true;  // held where it is
        runFor(0.5);
        std::vector<GameObject*> arrows;
        for (Component* c : engine().componentsOfType("MeshRenderer"))
            if (c->gameObject().name == "RouteArrow") arrows.push_back(&c->gameObject());
        ASSERT_GE(arrows.size(), 3u);
        const float standing = guide->progress();
        k.meanwhile(*guide, arrows);
        runFor(0.1);
        ASSERT_EQ(guide->progress(), standing) << "the car stands";
        // Where on the route a distance along it lies.
        const std::vector<glm::vec2>& route = guide->route();
        auto along = [&](float s) {
            for (size_t i = 1; i < route.size(); ++i) {
                const float seg = glm::distance(route[i - 1], route[i]);
                if (s <= seg || i + 1 == route.size()) return route[i - 1] + (route[i] - route[i - 1]) * (s / seg);
                s -= seg;
            }
            return route.back();
        };
        int shown = 0;
        for (size_t i = 0; i < arrows.size(); ++i) {
            if (arrows[i]->getComponent<MeshRenderer>()->tint.w <= 0) continue;
            ++shown;
            const glm::vec2 want = along(standing + guide->ahead + guide->spacing * static_cast<float>(i));
            const glm::vec3 at = arrows[i]->position();
            EXPECT_NEAR(at.x, want.x, 1e-2f) << "arrow " << i;
            EXPECT_NEAR(at.z, want.y, 1e-2f) << "arrow " << i;
            EXPECT_NEAR(at.y, 2.2f, 1e-4f) << "arrow " << i;
            // Tipped up towards the driver: its up leans back along the route.
            const glm::vec3 up = arrows[i]->rotation() * glm::vec3(0, 1, 0);
            EXPECT_GT(up.y, 0.3f) << "arrow " << i;
        }
        EXPECT_GE(shown, 3);
    }
}

}  // namespace
}  // namespace stopline::testing
