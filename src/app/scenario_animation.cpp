// Where animated things are now: the scenario expressions that read transforms, UI rectangles,
// colours and animator states.
//
//   position OBJ == X Y Z [within D]    world position (D: largest distance allowed, default 0.001)
//   position OBJ x|y|z OP VALUE         one coordinate of it
//   rotation OBJ == X Y Z [within D]    world rotation against Euler angles in degrees (D: degrees
//                                       between the two, default 0.01)
//   scale OBJ == X Y Z [within D]       local scale
//   anchored OBJ == X Y [within D]      RectTransform anchored position (reference pixels)
//   anchored OBJ x|y OP VALUE
//   size OBJ == W H [within D]          RectTransform size
//   alpha OBJ OP VALUE                  alpha of the Image on OBJ (else of its Text)
//   animator OBJ state EQ VALUE         the state the Animator on OBJ plays ("" when stopped)
//   animator OBJ param NAME OP VALUE    one of its bool or float parameters
//   animator OBJ time OP VALUE          the fraction of the state's clip played
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "app/scenario_context.h"
#include "app/scenario_extensions.h"
#include "platform/animation/animator.h"
#include "platform/ui/ui_components.h"

namespace stopline {

namespace {

using St = ScenarioStatus;

glm::quat fromEuler(const glm::vec3& degrees) {
    glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

St object(ScenarioContext& ctx, const ScenarioExpr& e, GameObject*& o, std::string& error) {
    return ctx.resolveObject(e.args[0].address, o, error);
}

template <class T>
St component(ScenarioContext& ctx, const ScenarioExpr& e, T*& out, std::string& error) {
    return ctx.resolveComponent(e.args[0].address, out, error);
}

// The written numbers after EQ, and the `within` tolerance of the optional group.
template <int N>
glm::vec<N, float> wanted(const ScenarioExpr& e) {
    glm::vec<N, float> v(0);
    for (int i = 0; i < N; ++i) v[i] = static_cast<float>(e.args[2 + static_cast<size_t>(i)].number);
    return v;
}
double tolerance(const ScenarioExpr& e, size_t at, double fallback) {
    return at < e.args.size() && e.args[at].present() ? e.args[at].number : fallback;
}

// A vector compared as a whole (form 0: EQ numbers [within D]) or one coordinate (form 1).
template <int N>
St vectorOutcome(const ScenarioExpr& e, glm::vec<N, float> actual, ExprOutcome& out) {
    if (e.form == 1) {
        const std::string& axis = e.args[1].text;
        int i = axis == "x" ? 0 : axis == "y" ? 1 : 2;
        out.actual = Value(actual[i]);
        return St::Ok;
    }
    out.actual = Value(actual);
    if (e.comparisonLeftOut) return St::Ok;
    double within = tolerance(e, 3 + N, 1e-3);
    bool close = glm::length(actual - wanted<N>(e)) <= within;
    out.holds = e.op()->op == CompareOp::Eq ? close : !close;
    return St::Ok;
}

St positionExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    GameObject* o = nullptr;
    St st = object(ctx, e, o, error);
    return st == St::Ok ? vectorOutcome<3>(e, o->position(), out) : st;
}

St scaleExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    GameObject* o = nullptr;
    St st = object(ctx, e, o, error);
    return st == St::Ok ? vectorOutcome<3>(e, o->localScale(), out) : st;
}

St rotationExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    GameObject* o = nullptr;
    St st = object(ctx, e, o, error);
    if (st != St::Ok) return st;
    out.actual = Value(o->eulerAngles());
    if (e.comparisonLeftOut) return St::Ok;
    // Angles compare as rotations: (0 180 0) and (180 0 180) are the same turn.
    glm::quat want = fromEuler(wanted<3>(e));
    float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(o->rotation()), glm::normalize(want))));
    double degrees = glm::degrees(2.0 * std::acos(static_cast<double>(d)));
    bool close = degrees <= tolerance(e, 6, 0.01);
    out.actualText = formatScenarioValue(out.actual) + " (" + std::to_string(degrees) + " degrees away)";
    out.holds = e.op()->op == CompareOp::Eq ? close : !close;
    return St::Ok;
}

St anchoredExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error, bool size) {
    RectTransform* rt = nullptr;
    St st = component(ctx, e, rt, error);
    return st == St::Ok ? vectorOutcome<2>(e, size ? rt->sizeDelta : rt->anchoredPosition, out) : st;
}

St alphaExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    GameObject* o = nullptr;
    St st = object(ctx, e, o, error);
    if (st != St::Ok) return st;
    if (auto* img = o->getComponent<Image>()) out.actual = Value(img->color.w);
    else if (auto* text = o->getComponent<Text>()) out.actual = Value(text->color.w);
    else {
        error = "no Image or Text on " + o->path();
        return St::NotFound;
    }
    return St::Ok;
}

St animatorExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    Animator* a = nullptr;
    St st = component(ctx, e, a, error);
    if (st != St::Ok) return st;
    switch (e.form) {
        case 0: out.actual = Value(a->getState()); break;
        case 1: {
            const std::string& name = e.args[2].text;
            if (a->hasBool(name)) out.actual = Value(a->getBool(name));
            else if (a->hasFloat(name)) out.actual = Value(a->getFloat(name));
            else out.actualText = "not set";
            break;
        }
        default: out.actual = Value(a->normalizedTime()); break;
    }
    return St::Ok;
}

[[maybe_unused]] const bool wired = [] {
    using namespace std::placeholders;
    bool ok = true;
    ok &= defineScenarioExpression("position", {"OBJECT EQ NUMBER NUMBER NUMBER [within NUMBER]", "OBJECT x|y|z OP VALUE"},
                                   positionExpr);
    ok &= defineScenarioExpression("rotation", {"OBJECT EQ NUMBER NUMBER NUMBER [within NUMBER]"}, rotationExpr);
    ok &= defineScenarioExpression("scale", {"OBJECT EQ NUMBER NUMBER NUMBER [within NUMBER]"}, scaleExpr);
    ok &= defineScenarioExpression("anchored", {"OBJECT EQ NUMBER NUMBER [within NUMBER]", "OBJECT x|y OP VALUE"},
                                   std::bind(anchoredExpr, _1, _2, _3, _4, false));
    ok &= defineScenarioExpression("size", {"OBJECT EQ NUMBER NUMBER [within NUMBER]", "OBJECT x|y OP VALUE"},
                                   std::bind(anchoredExpr, _1, _2, _3, _4, true));
    ok &= defineScenarioExpression("alpha", {"OBJECT OP VALUE"}, alphaExpr);
    ok &= defineScenarioExpression("animator",
                                   {"OBJECT state EQ VALUE", "OBJECT param NAME OP VALUE", "OBJECT time OP VALUE"},
                                   animatorExpr);
    return ok;
}();

}  // namespace

}  // namespace stopline
