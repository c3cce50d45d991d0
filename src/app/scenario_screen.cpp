// What is on screen, for scenarios: `onscreen OBJ`, `hit X Y == OBJ`, `rendered`, and `contrast OBJ OP
// V` (the contrast ratio of a text against the image it is drawn on). They are answered from the
// interface layout and the camera choice that the renderer draws with, so a headless run tells what a
// window would show.
#include "app/scenario_context.h"
#include "app/scenario_extensions.h"
#include "platform/media/drawn_camera.h"
#include "platform/ui/text_contrast.h"
#include "platform/ui/ui_components.h"
#include "platform/ui/ui_layout.h"

namespace stopline {

namespace {

using St = ScenarioStatus;

St onscreenExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    GameObject* o = nullptr;
    St st = ctx.resolveObject(e.args[0].address, o, error);
    if (st != St::Ok) return st;
    std::string why = UiLayout::of(ctx.engine()).whyNotOnScreen(ctx.engine(), o->id());
    out.holds = why.empty();
    out.actual = Value(why.empty());
    out.actualText = why.empty() ? o->path() + " is on screen" : o->path() + " " + why;
    return St::Ok;
}

St hitExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    glm::vec2 p(static_cast<float>(e.args[0].number), static_cast<float>(e.args[1].number));
    GameObject* want = nullptr;
    St st = ctx.resolveObject(e.args[3].address, want, error);
    if (st != St::Ok) return st;
    bool onBanner = false;
    GameObject* got = UiLayout::of(ctx.engine()).hit(ctx.engine(), p, &onBanner);
    bool same = got == want;
    out.holds = e.args[2].text == "!=" ? !same : same;
    out.actual = Value(got ? got->path() : std::string());
    out.actualText = got ? got->path() : onBanner ? "a banner" : "nothing";
    return St::Ok;
}

St renderedExpr(ScenarioContext& ctx, const ScenarioExpr&, ExprOutcome& out, std::string&) {
    DrawnCamera cam = drawnCamera(ctx.engine());
    out.holds = static_cast<bool>(cam);
    out.actual = Value(static_cast<bool>(cam));
    out.actualText = cam.camera ? "drawn through " + cam.object->path()
                     : cam.held   ? "no camera on: the last camera's view is held"
                                  : "no active, enabled camera: the 3D view is black";
    return St::Ok;
}

St contrastExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    GameObject* o = nullptr;
    St st = ctx.resolveObject(e.args[0].address, o, error);
    if (st != St::Ok) return st;
    if (!o->getComponent<Text>()) {
        error = "no Text on " + o->path();
        return St::NotFound;
    }
    std::optional<float> ratio = textContrast(*o);
    if (!ratio) {
        out.actualText = o->path() + " is drawn over the 3D view: no known background";
        out.holds = false;
        return St::Ok;
    }
    out.actual = Value(*ratio);
    return St::Ok;
}

[[maybe_unused]] const bool wired = [] {
    bool ok = defineScenarioExpression("onscreen", {"OBJECT"}, onscreenExpr);
    ok &= defineScenarioExpression("hit", {"NUMBER NUMBER EQ OBJECT"}, hitExpr);
    ok &= defineScenarioExpression("rendered", {""}, renderedExpr);
    ok &= defineScenarioExpression("contrast", {"OBJECT OP VALUE"}, contrastExpr);
    return ok;
}();

}  // namespace

}  // namespace stopline
