// The autopilot's reading of the level: which scene and level it is in, the route, the rule zones
// and signals on it, what stands or moves in the way, the speed signs, and the buttons to press.
#include "app/autopilot.h"

#include <algorithm>
#include <cstdlib>

#include "app/player_car.h"
#include "level/gamemanager.h"
#include "level/gamemanager_2.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_system.h"
#include "platform/media/render_components.h"
#include "platform/ui/ui_components.h"
#include "platform/motion/waypoint_follower.h"
#include "state/selection_record.h"
#include "world/traffic_lights1.h"

namespace stopline {

namespace {

using Menu = MainMenuState;

constexpr float kKmh = 1 / 3.6f;

// Buttons a player presses on the way to the finish, by the operation they call.
bool progressOperation(const std::string& op, DrivingStyle style) {
    if (op == "Skip" || op == "enginesound" || op == "ok" || op == "startengine") return true;
    // Fastening the seatbelt is part of careful driving; the reckless driver leaves it.
    return op == "Seatbelt" && style == DrivingStyle::Careful;
}

bool isStopZone(const std::string& n) { return n == "Stopplz" || n == "peoplemove" || n == "peoplemove2"; }
bool isSignalZone(const std::string& n) { return n == "signlred" || n == "Yellowlight" || n == "greenlight"; }

template <class F>
void forEachBelow(GameObject& o, F&& f) {
    f(o);
    for (ObjectId id : o.children())
        if (GameObject* c = engine().get(id)) forEachBelow(*c, f);
}

}  // namespace

Autopilot::Autopilot(Engine& engine, DrivingStyle style) : engine_(engine), style_(style) { engine_.addSystem(this); }

Autopilot::~Autopilot() = default;

void Autopilot::detach() {
    if (attached_) engine_.removeSystem(this);
    attached_ = false;
}

const std::vector<WitnessedEvent>& Autopilot::witnessed() const { return witness_ ? witness_->events : noEvents_; }

void Autopilot::sceneLoaded() {
    // A new scene: everything read of the old one is gone with it.
    ready_ = false;
    finished_ = false;
    placed_ = false;
    zones_.clear();
    signals_.clear();
    obstacles_.clear();
    limits_.clear();
    presses_.clear();
    held_.clear();
    slider_ = {};
    slideStage_ = 0;
    pedal_ = {};
    pedalDown_ = false;
    eventsSeen_ = 0;
    witness_ = nullptr;
    crashAt_ = -1;
    swerveTo_ = -1;
    scene_ = Scene::None;
}

void Autopilot::objectDestroyed(GameObject& o) {
    if (o.id() == car_.id()) witness_ = nullptr;
    if (!std::binary_search(held_.begin(), held_.end(), o.id().index)) return;
    // Raw component pointers of a destroyed object must not be used again.
    for (auto& z : zones_)
        if (z.object.id() == o.id()) z.box = nullptr;
    for (auto& ob : obstacles_)
        if (ob.object.id() == o.id()) ob.box = nullptr;
    for (auto& p : presses_)
        if (p.object.id() == o.id()) p.button = nullptr;
}

void Autopilot::engineEnding() {
    // Every object goes: no raw component pointer is used again.
    witness_ = nullptr;
    for (auto& z : zones_) z.box = nullptr;
    for (auto& ob : obstacles_) ob.box = nullptr;
    for (auto& p : presses_) p.button = nullptr;
}

bool Autopilot::setUp() {
    if (Gamemanager::instance.get())
        scene_ = Menu::parking_mode ? Scene::Parking : Menu::School_Car ? Scene::School : Scene::None;
    else if (Gamemanager_2::inst.get())
        scene_ = Scene::OneTouch;
    else
        scene_ = Scene::None;
    if (scene_ == Scene::None) {
        activity_ = "no level to play in this scene";
        return false;
    }
    car_ = findPlayerCar(engine_);
    GameObject* car = car_.get();
    if (!car) return false;
    witness_ = car->getComponent<AutoplayWitness>();
    if (!witness_) witness_ = &car->addComponent<AutoplayWitness>();
    eventsSeen_ = 0;
    if (auto* box = car->getComponent<BoxCollider>()) {
        glm::vec3 s = car->lossyScale();
        carHalf_ = glm::abs(glm::vec2(box->size().x * s.x, box->size().z * s.z)) * 0.5f;
    }
    if (auto* ps = PhysicsSystem::current())
        if (auto* vc = car->getComponent<VehicleController>())
            if (auto* m = ps->vehicleModel(*vc)) {
                wheelBase_ = m->params().wheelBase;
                maxSteerAngle_ = m->params().maxSteerAngle;
            }
    findLevel();
    const bool driving = scene_ == Scene::School && Menu::LevelNo2 >= 10;
    cruise_ = scene_ == Scene::Parking ? 12 * kKmh : scene_ == Scene::OneTouch ? 45 * kKmh : driving ? 36 * kKmh : 40 * kKmh;
    lateral_ = style_ == DrivingStyle::Careful ? 2.2f : 3.5f;
    readRoute();
    readScene();
    activity_ = "waiting for the car";
    return true;
}

void Autopilot::findLevel() {
    level_ = {};
    if (scene_ == Scene::OneTouch) {
        if (auto* gm = Gamemanager_2::inst.get()) level_ = gm->levelContents[Menu::LevelNo3];
        return;
    }
    Gamemanager* gm = Gamemanager::instance.get();
    if (!gm) return;
    if (scene_ == Scene::School) {
        level_ = gm->levelContents[Menu::LevelNo2];
        return;
    }
    // A parking level is a copy of its template at the scene root, under the template root's name.
    Prefab* p = gm->levelPrefabs[Menu::LevelNo];
    if (!p || !p->definition || !p->definition->contains("name") || !(*p->definition)["name"].is_string()) return;
    const std::string name = (*p->definition)["name"].get<std::string>();
    for (ObjectId id : engine_.sceneRoots())
        if (GameObject* o = engine_.get(id); o && o->name == name) level_ = ObjectRef(o);
}

void Autopilot::readRoute() {
    std::vector<glm::vec2> pts;
    GameObject* car = car_.get();
    GameObject* level = level_.get();
    GameObject* route = level ? level->find("route").get() : nullptr;
    if (route) {
        const char* skip = style_ == DrivingStyle::Careful ? "reckless" : "careful";
        for (ObjectId id : route->children()) {
            GameObject* p = engine_.get(id);
            if (p && p->tag != skip) pts.push_back(pilot::flat(p->position()));
        }
    }
    if (pts.size() < 2 && car && level) {
        // No route in the level: head straight for its finish.
        pts = {pilot::flat(car->position())};
        forEachBelow(*level, [&](GameObject& o) {
            if (pts.size() == 1 && (o.name == "Finish" || o.tag == "FinishP")) {
                glm::vec2 f = pilot::flat(o.position());
                glm::vec2 d = f - pts[0];
                pts.push_back(f);
                if (glm::length(d) > 1e-3f) pts.push_back(f + glm::normalize(d) * 8.0f);
            }
        });
    }
    if (car && pts.size() >= 2) {
        // A car off its route (the one-touch routes list only the points to pass, not the start)
        // joins it from where it stands.
        pilot::RoutePath probe(pts);
        glm::vec2 at = pilot::flat(car->position());
        float s = probe.project(at, 0, probe.length());
        if (glm::distance(probe.at(s), at) > 3) pts.insert(pts.begin(), at);
    }
    route_ = pilot::RoutePath(pts);
    bends_ = route_.bends(lateral_);
    bendsInOrder_ = pilot::RoutePath::inOrder(bends_);
    placed_ = false;
}

void Autopilot::readScene() {
    zones_.clear();
    signals_.clear();
    limits_.clear();
    obstacles_.clear();
    presses_.clear();
    slider_ = {};
    GameObject* car = car_.get();
    if (!car) return;
    // The rules of the level being played and of the town around it; the other levels' content is
    // in the scene too, hidden, and never met.
    std::vector<ObjectId> otherLevels;
    const RefList<ObjectRef>* levels = nullptr;
    if (auto* gm = Gamemanager::instance.get(); gm && scene_ == Scene::School) levels = &gm->levelContents;
    if (auto* gm = Gamemanager_2::inst.get(); gm && scene_ == Scene::OneTouch) levels = &gm->levelContents;
    if (levels)
        for (const auto& l : *levels)
            if (l.id() != level_.id()) otherLevels.push_back(l.id());
    // What lies far off the route needs no closer look.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (size_t i = 0; i < route_.size(); ++i) {
        lo = glm::min(lo, route_.point(i));
        hi = glm::max(hi, route_.point(i));
    }
    auto nearRoute = [&](const pilot::Rect& r, float margin) {
        float reach = r.radius() + margin;
        return r.c.x + reach >= lo.x && r.c.x - reach <= hi.x && r.c.y + reach >= lo.y && r.c.y - reach <= hi.y;
    };
    const glm::vec2 corridor = carHalf_ + glm::vec2(0.35f, 0.3f);  // the car's sweep, a little wider

    struct Item {
        GameObject* o;
        bool moving;  // it or something above it moves by itself
    };
    std::vector<Item> stack;
    for (auto it = engine_.sceneRoots().rbegin(); it != engine_.sceneRoots().rend(); ++it)
        if (GameObject* o = engine_.get(*it)) stack.push_back({o, false});
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        GameObject& o = *item.o;
        if (&o == car) continue;
        if (std::find(otherLevels.begin(), otherLevels.end(), o.id()) != otherLevels.end()) continue;
        BoxCollider* box = nullptr;
        bool moving = item.moving;
        for (const auto& c : o.components()) {
            Component* comp = c.get();
            if (auto* b = componentAs<BoxCollider>(comp)) {
                box = b;
            } else if (componentAs<WaypointFollower>(comp) || componentAs<Rigidbody>(comp)) {
                moving = true;
            } else if (auto* mr = componentAs<MeshRenderer>(comp)) {
                // A speed sign: "sign_speed50" limits the speed from where the route passes it.
                if (mr->material && mr->mesh == "sign" && mr->material->name.rfind("sign_speed", 0) == 0 && !route_.empty()) {
                    int kmh = std::atoi(mr->material->name.c_str() + 10);
                    glm::vec2 at = pilot::flat(o.position());
                    float sAt = route_.project(at, 0, route_.length());
                    if (kmh > 0 && glm::distance(route_.at(sAt), at) < 10) limits_.push_back({sAt, kmh * kKmh});
                }
            } else if (auto* b = componentAs<Button>(comp)) {
                for (const auto& ev : b->onClick)
                    if (progressOperation(ev.operation, style_)) {
                        presses_.push_back({b, ObjectRef(&o)});
                        break;
                    }
            } else if (auto* sl = componentAs<Slider>(comp)) {
                for (const auto& ev : sl->onValueChanged)
                    if (ev.component == "sliderControl") slider_ = ObjectRef(&o);
            } else if (auto* dc = componentAs<DriveControl>(comp)) {
                if (scene_ == Scene::OneTouch && !pedal_ && dc->role == "throttle") pedal_ = ObjectRef(&o);
            }
        }
        for (auto it = o.children().rbegin(); it != o.children().rend(); ++it)
            if (GameObject* c = engine_.get(*it)) stack.push_back({c, moving});
        if (!box || route_.empty() || o.isPersistent()) continue;
        if (box->isTrigger())
            readZone(o, *box, nearRoute);
        else if (moving)
            obstacles_.push_back({ObjectRef(&o), box, true, {}, {}});
        else if (pilot::Rect r = pilot::colliderRect(o, *box); r.y1 > 0.05f && r.y0 < 1.5f && nearRoute(r, corridor.x + 1)) {
            // Standing in the way somewhere along the route: remember where.
            auto spans = route_.spans(r, corridor, 0.5f);
            if (!spans.empty()) {
                const pilot::RoutePath::SpanHull hull(spans);
                obstacles_.push_back({ObjectRef(&o), box, false, std::move(spans), hull});
            }
        }
    }
    // The key of a parking level starts the car and brings up the driving controls.
    if (auto* gm = Gamemanager::instance.get(); gm && scene_ == Scene::Parking)
        if (auto* key = gm->key_parking.getComponent<Button>()) presses_.push_back({key, gm->key_parking});
    std::sort(zones_.begin(), zones_.end(), [](const Zone& a, const Zone& b) { return a.span.s0 < b.span.s0; });
    std::sort(limits_.begin(), limits_.end(), [](const Limit& a, const Limit& b) { return a.s < b.s; });
    held_.clear();
    for (const auto& z : zones_) held_.push_back(z.object.id().index);
    for (const auto& ob : obstacles_) held_.push_back(ob.object.id().index);
    for (const auto& p : presses_) held_.push_back(p.object.id().index);
    std::sort(held_.begin(), held_.end());
}

template <class Near>
void Autopilot::readZone(GameObject& o, BoxCollider& box, const Near& nearRoute) {
    const bool stop = isStopZone(o.name), signal = isSignalZone(o.name), yield = o.name == "yield";
    if (!stop && !signal && !yield) return;
    pilot::Rect r = pilot::colliderRect(o, box);
    if (!nearRoute(r, glm::length(carHalf_))) return;
    for (const auto& span : route_.spans(r, carHalf_, 0.25f)) {
        Zone z;
        z.object = ObjectRef(&o);
        z.box = &box;
        z.name = o.name;
        z.span = span;
        if (signal) {
            GameObject* light = nullptr;
            for (GameObject* a = o.parent(); a && !light; a = a->parent())
                if (a->getComponent<TrafficLights1>()) light = a;
            int index = -1;
            for (size_t i = 0; i < signals_.size(); ++i)
                if (light && signals_[i].light.id() == light->id()) index = static_cast<int>(i);
            if (index < 0) {
                index = static_cast<int>(signals_.size());
                signals_.push_back({ObjectRef(light), {}, {}, {}});
            }
            auto& sig = signals_[static_cast<size_t>(index)];
            auto& list = o.name == "signlred" ? sig.red : o.name == "Yellowlight" ? sig.yellow : sig.green;
            if (std::find(list.begin(), list.end(), ObjectRef(&o)) == list.end()) list.push_back(ObjectRef(&o));
            z.signal = index;
            // One place on the route per signal and pass is enough: its zones lie on one line.
            bool known = false;
            for (const auto& other : zones_)
                if (other.signal == index && std::abs(other.span.s0 - span.s0) < 2) known = true;
            if (known) continue;
        }
        zones_.push_back(std::move(z));
    }
}

bool Autopilot::controlsShown() const {
    if (scene_ == Scene::OneTouch) {
        auto* gm = Gamemanager_2::inst.get();
        return gm && gm->playerbtndummy.get() && gm->playerbtndummy->activeInHierarchy();
    }
    auto* gm = Gamemanager::instance.get();
    if (!gm) return false;
    // A parking level without a key to turn is driven from its first frame.
    if (scene_ == Scene::Parking && !gm->key_parking.getComponent<Button>()) return true;
    return gm->playerbtn.get() && gm->playerbtn->activeInHierarchy();
}

void Autopilot::beforeUpdate() {
    if (!ready_) ready_ = setUp();
    if (!ready_) return;
    readEvents();
    pressButtons();
    slideRobot();
    if (scene_ == Scene::OneTouch)
        driveOneTouch();
    else
        driveCar();
}

}  // namespace stopline
