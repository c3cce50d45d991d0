// Scenario commands and expressions of the player car's physics and of pointer input:
//   speed V, freeze on|off, teleport OBJECT, pointer down|drag|up X Y (reference pixels, origin
//   bottom left), and the expressions drag OP V, maxspeed OP V, speed OP V, collider OBJ on|off.
#include "app/scenario_context.h"
#include "app/scenario_extensions.h"
#include "platform/input/input.h"
#include "platform/physics/physics_components.h"

namespace stopline {

namespace {

using St = ScenarioStatus;

template <class T>
T* carComponent(ScenarioContext& ctx, std::string& error) {
    GameObject* car = ctx.playerCar(error);
    if (!car) return nullptr;
    T* c = car->getComponent<T>();
    if (!c) error = std::string("the player car ") + car->path() + " has no " + T::kTypeName;
    return c;
}

bool speedCmd(ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
    auto* vc = carComponent<VehicleController>(ctx, error);
    if (!vc) return false;
    vc->speed = static_cast<float>(cmd.args[0].number);
    return true;
}

bool freezeCmd(ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
    auto* vc = carComponent<VehicleController>(ctx, error);
    if (!vc) return false;
    vc->frozen = cmd.args[0].text == "on";
    return true;
}

bool teleportCmd(ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
    GameObject* car = ctx.playerCar(error);
    if (!car) return false;
    GameObject* to = nullptr;
    if (ctx.resolveObject(cmd.args[0].address, to, error) != St::Ok) return false;
    // Only the place changes: the physics sees a move by the game and reports what the car now
    // overlaps at its next step, as it would for any other move.
    car->setPosition(to->position());
    return true;
}

bool pointerCmd(ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
    Input* in = ctx.engine().system<Input>();
    if (!in) {
        error = "this build has no input system";
        return false;
    }
    glm::vec2 p{static_cast<float>(cmd.args[1].number), static_cast<float>(cmd.args[2].number)};
    const std::string& what = cmd.args[0].text;
    if (what == "down")
        in->referencePointerDown(p);
    else if (what == "drag")
        in->referencePointerMove(p);
    else
        in->referencePointerUp(p);
    return true;
}

// drag, maxspeed, speed: the value is compared by the interpreter with the written VALUE.
template <class T, class Read>
ScenarioExpressionHandler carValue(Read read) {
    return [read](ScenarioContext& ctx, const ScenarioExpr&, ExprOutcome& out, std::string& error) {
        T* c = carComponent<T>(ctx, error);
        if (!c) return St::NotFound;
        out.actual = Value(read(*c));
        return St::Ok;
    };
}

St colliderExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    GameObject* o = nullptr;
    St st = ctx.resolveObject(e.args[0].address, o, error);
    if (st != St::Ok) return st;
    auto* box = o->getComponent<BoxCollider>();
    if (!box) {
        error = "no BoxCollider on " + o->path();
        return St::NotFound;
    }
    // The collider's own switch, as the game sets it; a hidden object keeps its switch.
    bool on = box->enabled();
    out.actual = Value(on);
    out.actualText = on ? "on" : "off";
    out.holds = on == (e.args[1].text == "on");
    return St::Ok;
}

[[maybe_unused]] const bool wired = [] {
    requireScenarioCommand("speed", {"NUMBER"}, speedCmd);
    requireScenarioCommand("freeze", {"on|off"}, freezeCmd);
    requireScenarioCommand("teleport", {"OBJECT"}, teleportCmd);
    requireScenarioCommand("pointer", {"down|drag|up NUMBER NUMBER"}, pointerCmd);
    requireScenarioExpression("drag", {"OP VALUE"}, carValue<Rigidbody>([](const Rigidbody& r) { return r.drag; }));
    requireScenarioExpression("maxspeed", {"OP VALUE"},
                              carValue<VehicleController>([](const VehicleController& v) { return v.maxspeed; }));
    requireScenarioExpression("speed", {"OP VALUE"},
                              carValue<VehicleController>([](const VehicleController& v) { return v.speed; }));
    requireScenarioExpression("collider", {"OBJECT on|off"}, colliderExpr);
    return true;
}();

}  // namespace

}  // namespace stopline
