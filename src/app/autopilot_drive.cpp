// The autopilot at the wheel of a school-driving, driving-mode or parking car: where it is on the
// route, how fast it may go there, and the throttle, brake and steering that get it there.
#include <algorithm>
#include <cmath>

#include "app/autopilot.h"
#include "platform/input/input.h"
#include "platform/physics/physics_components.h"
#include "platform/physics/physics_system.h"

namespace stopline {

namespace {

constexpr float kKmh = 1 / 3.6f;
constexpr float kStoppedKmh = 0.5f;  // the judge counts 1 km/h as standing: stay well below
constexpr double kStopPatience = 4;  // seconds on a stop line the game never releases
constexpr double kGameHoldPatience = 10;  // seconds of the game's brake before driving on anyway

float braking(DrivingStyle style) { return style == DrivingStyle::Careful ? 2.5f : 4.0f; }

}  // namespace

void Autopilot::idle() {
    if (auto* vc = car_.getComponent<VehicleController>()) command(*vc, 0, 1, 0);
}

void Autopilot::command(VehicleController& vc, float throttle, float brake, float steer) {
    if (keyboard_) {
        pressKeys(vc, throttle, brake, steer);
        return;
    }
    // Through input, so that a recorded run repeats the autopilot's hands.
    if (Input* in = engine_.system<Input>()) {
        in->driveController(vc, throttle, brake, steer);
        return;
    }
    vc.throttle = throttle;
    vc.brake = brake;
    vc.steer = steer;
}

void Autopilot::pressKeys(VehicleController& vc, float throttle, float brake, float steer) {
    vc.throttle = vc.brake = vc.steer = 0;
    Input* input = engine_.system<Input>();
    if (!input) return;
    // Pedals: held in the share of frames that the wanted amount asks for.
    throttleDebt_ += std::abs(throttle);
    brakeDebt_ += brake;
    const bool gas = throttleDebt_ >= 0.5f, stop = brakeDebt_ >= 0.5f;
    if (gas) throttleDebt_ -= 1;
    if (stop) brakeDebt_ -= 1;
    input->key("Up", gas && throttle > 0);
    input->key("Down", gas && throttle < 0);
    input->key("Space", stop);
    // The wheel: the keys turn it gradually and it centres when they are let go, so hold the side
    // the wanted position lies on until the wheel is there.
    const float wheel = vc.steerPosition;
    input->key("Left", steer < wheel - 0.03f);
    input->key("Right", steer > wheel + 0.03f);
}

float Autopilot::steering(glm::vec2 pos, glm::vec2 heading, float s, float v) const {
    const float wheelBase = wheelBase_, maxAngle = maxSteerAngle_;
    // Pure pursuit of a point a little ahead on the route, further ahead the faster the car goes.
    float lookAhead = std::clamp(2.5f + 0.35f * v, 3.0f, 9.0f);
    glm::vec2 target = route_.at(s + lookAhead);
    if (s + lookAhead >= swerveFrom_ && s + lookAhead <= swerveTo_) {
        glm::vec2 dir = route_.direction(s + lookAhead);
        target += glm::vec2(-dir.y, dir.x) * swerveOffset_;
    }
    glm::vec2 d = target - pos;
    float dist = glm::length(d);
    if (dist < 1e-3f) return 0;
    float angle = std::atan2(heading.y * d.x - heading.x * d.y, heading.x * d.x + heading.y * d.y);
    float curvature = 2 * std::sin(angle) / dist;
    return std::clamp(std::atan(wheelBase * curvature) / maxAngle, -1.0f, 1.0f);
}

float Autopilot::obstacleLimit(float s, float v, float& stopAt) {
    const float a = braking(style_);
    const double dt = std::max(1e-4, engine_.deltaTime());
    const glm::vec2 pos = route_.at(s);
    float allowed = 1e9f;
    auto cap = [&](float at, float speed) {
        float d = std::max(0.0f, at - s);
        float lim = std::sqrt(speed * speed + 2 * a * d);
        if (lim < allowed) {
            allowed = lim;
            stopAt = at;
        }
    };
    const float horizon = std::max(12.0f, v * v / (2 * a) + 10);
    for (auto& ob : obstacles_) {
        // A standing one with no stretch of its own between here and the horizon has nothing to say
        // (its state matters only there).
        if (!ob.moving && !ob.hull.meets(s, s + horizon)) continue;
        GameObject* o = ob.object.get();
        if (!o || !ob.box || !o->activeInHierarchy() || !ob.box->enabled()) {
            ob.seen = false;
            continue;
        }
        if (!ob.moving) {
            for (const auto& span : ob.spans)
                if (span.s1 >= s && span.s0 <= s + horizon) {
                    cap(span.s0 - 1.0f, 0);
                    activity_.assign("waiting for ").append(o->name).append(" in the way");  // in its own memory
                }
            continue;
        }
        const double now = engine_.time();
        if (now < ob.nextLook) continue;
        pilot::Rect r = pilot::colliderRect(*o, *ob.box);
        if (glm::distance(r.c, pos) > horizon + 60) {
            // Far away: nothing that moves at walking or town speed comes near within a second.
            ob.seen = false;
            ob.nextLook = now + 1.0;
            continue;
        }
        glm::vec2 vel = ob.seen ? (r.c - ob.last) / static_cast<float>(dt) : glm::vec2(0);
        ob.last = r.c;
        ob.seen = true;
        if (r.y1 <= 0.05f || r.y0 >= 1.5f) continue;
        if (glm::distance(r.c, pos) > horizon + 20) continue;
        // Where it may be over the next seconds: a box stretched along its way, both ways, since
        // people and carts on a crossing turn back at its end.
        const float lookSeconds = 3.0f;
        glm::vec2 move = vel * lookSeconds;
        float moveLen = glm::length(move);
        pilot::Rect swept = r;
        if (moveLen > 0.05f) {
            glm::vec2 along = move / moveLen, across{along.y, -along.x};
            float reachAlong = std::abs(glm::dot(r.ax, along)) * r.h.x + std::abs(glm::dot(r.az, along)) * r.h.y;
            float reachAcross = std::abs(glm::dot(r.ax, across)) * r.h.x + std::abs(glm::dot(r.az, across)) * r.h.y;
            swept.az = along;
            swept.ax = across;
            swept.h = {reachAcross, reachAlong + moveLen};
        }
        // Only the stretch of the route near it can meet it.
        const float nearestAt = route_.project(swept.c, s, s + horizon + 10);
        const float nearest = glm::distance(route_.at(nearestAt), r.c);
        const float reachBoth = swept.radius() + glm::length(carHalf_) + 0.5f;
        if (glm::distance(route_.at(nearestAt), swept.c) <= reachBoth) {
            const float from = std::max(s, nearestAt - reachBoth), to = std::min(s + horizon, nearestAt + reachBoth);
            size_t hint = 0;  // the samples lie ever further along
            // The car's rectangle at a sample is apart from the swept one when their circles are: the
            // first test overlaps() makes, with the same radii at every sample.
            const pilot::Rect carThere = pilot::carRect({0, 0}, {0, 1}, carHalf_, 0.45f);
            const bool heightsMeet = !(carThere.y1 <= swept.y0 || swept.y1 <= carThere.y0);
            const float reachSum = carThere.radius() + swept.radius();
            for (float at = from; at <= to; at += 0.5f) {
                glm::vec2 p = route_.at(at, hint);
                const glm::vec2 gap = swept.c - p;
                if (!heightsMeet || glm::dot(gap, gap) > reachSum * reachSum) continue;
                glm::vec2 dir = route_.direction(at, hint);
                if (!pilot::overlaps(pilot::carRect(p, dir, carHalf_, 0.45f), swept)) continue;
                float speedAlong = glm::dot(vel, dir);
                if (speedAlong > 0.5f && speedAlong > 0.9f * glm::length(vel))
                    cap(at - 4.0f, speedAlong);  // going our way: follow it
                else
                    cap(at - 1.0f, 0);  // crossing or coming: give way
                activity_.assign("giving way to ").append(o->name);
                break;
            }
        }
        // Something moving close to the road ahead: come up to it slowly enough to stop in time.
        if (moveLen > 0.05f && nearest < 6.0f) cap(nearestAt - 4.0f, 20 * kKmh);
    }
    return allowed;
}

float Autopilot::allowedSpeed(float s, float v, float& stopAt) {
    const bool careful = style_ == DrivingStyle::Careful;
    const float a = braking(style_);
    auto* vc = car_.getComponent<VehicleController>();
    float allowed = careful ? cruise_ : (vc ? vc->maxspeed * kKmh : cruise_);
    stopAt = 1e9f;
    auto cap = [&](float at, float speed) {
        float d = std::max(0.0f, at - s);
        float lim = std::sqrt(speed * speed + 2 * a * d);
        if (lim < allowed) {
            allowed = lim;
            stopAt = speed <= 0 ? at : 1e9f;
        }
    };
    const float ahead = 80;
    pilot::RoutePath::forBendsWithin(bends_, bendsInOrder_, s - 2, s + ahead,
                                     [&](const pilot::RoutePath::Bend& b) { cap(b.s - 1.0f, b.speed); });
    // The careful driver stops where the route ends (a parking bay); the reckless one runs on.
    if (careful) cap(route_.length() - 0.5f, 0);
    if (careful)
        for (const auto& lim : limits_)
            if (lim.s <= s + ahead) cap(lim.s - 2, lim.speed - 8 * kKmh);

    const double now = engine_.time();
    for (auto& z : zones_) {
        if (z.span.s1 < s - 1) continue;
        if (z.span.s0 > s + ahead) break;
        GameObject* o = z.object.get();
        const bool armed = o && z.box && o->activeInHierarchy() && z.box->enabled();
        if (z.signal >= 0) {
            const Signal& sig = signals_[static_cast<size_t>(z.signal)];
            auto lit = [](const std::vector<ObjectRef>& l) {
                for (const auto& r : l)
                    if (GameObject* g = r.get(); g && g->activeInHierarchy()) return true;
                return false;
            };
            const bool red = lit(sig.red), yellow = lit(sig.yellow);
            const float line = z.span.s0 - 0.6f;
            if (s >= line + 0.4f) continue;  // at or past the line: clear the crossing
            if (careful && (red || yellow)) {
                float d = line - s;
                if (d > 0.05f && v * v / (2 * d) > 6) continue;  // too late to stop: go on through
                cap(line, 0);
                activity_ = red ? "waiting at the red light" : "stopping for the yellow light";
            } else if (!careful && !red && (yellow || lit(sig.green))) {
                // The reckless driver waits for the red, so that running it shows what it costs.
                cap(line - 0.5f, 0);
                activity_ = "waiting for the red light to run it";
            }
            continue;
        }
        if (!careful || !armed) continue;
        if (z.name == "yield") {
            if (s < z.span.s0 + 0.5f) cap(z.span.s0 - 0.3f, 18 * kKmh);
            continue;
        }
        // A stop line or a pedestrian stop: stand in the middle of it until the game lets go.
        if (z.done) continue;
        float mid = (z.span.s0 + z.span.s1) * 0.5f;
        cap(mid, 0);
        if (s >= mid - 1.5f && vc && vc->speed <= kStoppedKmh) {
            if (z.stoppedSince < 0) z.stoppedSince = now;
            activity_.assign("standing at ").append(z.name);
            if (now - z.stoppedSince >= kStopPatience) z.done = true;
        }
    }
    if (careful) {
        float obstacleStop = 1e9f;
        float lim = obstacleLimit(s, v, obstacleStop);
        if (lim < allowed) {
            allowed = lim;
            stopAt = obstacleStop;
        }
    }
    return allowed;
}

void Autopilot::readEvents() {
    const auto& events = witnessed();
    for (; eventsSeen_ < events.size(); ++eventsSeen_) {
        const WitnessedEvent& e = events[eventsSeen_];
        if (e.kind == WitnessedEvent::Kind::Enter && (e.name == "Finish" || e.tag == "FinishP")) finished_ = true;
        if (e.kind != WitnessedEvent::Kind::Collision || route_.empty()) continue;
        crashAt_ = e.time;
        crashPoint_ = pilot::flat(e.where);
        // Pass it on the side away from where it stands, a lane's width off the route.
        glm::vec2 dir = route_.direction(s_);
        float side = glm::dot(crashPoint_ - route_.at(s_), glm::vec2(-dir.y, dir.x));
        swerveOffset_ = side > 0.2f ? -2.6f : 2.6f;
        swerveFrom_ = s_ - 2;
        swerveTo_ = s_ + 14;
    }
}

bool Autopilot::recoverFromCrash() {
    if (crashAt_ < 0 || engine_.time() - crashAt_ > 0.8) return false;
    // Just hit something: back off a little first.
    auto* vc = car_.getComponent<VehicleController>();
    if (!vc) return false;
    command(*vc, -1, 0, 0);
    activity_ = "backing off after a crash";
    return true;
}

void Autopilot::driveCar() {
    GameObject* car = car_.get();
    if (!car || !car->activeInHierarchy()) {
        activity_ = "waiting for the car";
        return;
    }
    auto* vc = car->getComponent<VehicleController>();
    auto* rb = car->getComponent<Rigidbody>();
    if (!vc) return;
    if (finished_) {
        activity_ = "finished";
        idle();
        return;
    }
    if (!controlsShown() || route_.empty()) {
        activity_ = "waiting for the driving controls";
        idle();
        return;
    }
    const double now = engine_.time();
    if (rb && rb->drag >= 1) {
        // An instruction on screen, a scripted stop or a glide: the game holds the car.
        if (slowSince_ < 0) slowSince_ = now;
        if (now - slowSince_ < kGameHoldPatience) {
            activity_ = "the game holds the car";
            idle();
            return;
        }
    } else {
        slowSince_ = -1;
    }
    const GameObject::WorldPose carPose = car->worldPose();  // as position() and forward() give
    glm::vec2 pos = pilot::flat(carPose.position);
    glm::vec2 heading = pilot::flat(carPose.rotation * glm::vec3(0, 0, 1));
    if (glm::length(heading) > 1e-6f) heading = glm::normalize(heading);
    // Projected near where it was, so that a route passing the same place twice is followed in order;
    // a glide of the game moves the car forwards, never back.
    s_ = placed_ ? route_.project(pos, s_ - 4, s_ + 30) : route_.project(pos, 0, route_.length());
    placed_ = true;
    if (recoverFromCrash()) return;
    const float v = vc->speed * kKmh;
    activity_ = "driving";
    float stopAt = 1e9f;
    const float allowed = allowedSpeed(s_, v, stopAt);

    float throttle = 0, brake = 0;
    const float err = allowed - v;
    if (allowed < 0.05f && (v < 0.4f || stopAt - s_ < 0.5f)) {
        brake = 1;
    } else if (err > -0.1f) {
        throttle = std::clamp(0.05f + 0.8f * err, 0.0f, 1.0f);
    } else if (err < -0.3f) {
        brake = std::clamp(-0.5f * err, 0.05f, 1.0f);
    }
    command(*vc, throttle, brake, steering(pos, heading, s_, v));
}

}  // namespace stopline
