// The built-in expressions of the scenario language and their evaluation.
#include "app/scenario_expressions.h"

#include "app/scenario_table.h"
#include "platform/media/audio_source.h"
#include "platform/services/pref_store.h"
#include "platform/media/render_components.h"
#include "platform/core/trace.h"
#include "platform/ui/ui_components.h"

namespace stopline {

namespace {

using St = ScenarioStatus;

St objectArg(ScenarioContext& ctx, const ScenarioArg& a, GameObject*& o, std::string& error) {
    return ctx.resolveObject(a.address, o, error);
}

template <class T>
St componentArg(ScenarioContext& ctx, const ScenarioArg& a, T*& out, std::string& error) {
    // T comes from the pointer type the caller declares, so `Text* t` in textExpr is what makes it
    // look for a Text. A missing component comes back as NotFound with the reason in `error`.
    return ctx.resolveComponent(a.address, out, error);
}

// The first hidden object on the way up, for messages about visibility.
std::string visibility(GameObject& o) {
    if (o.activeInHierarchy()) return "visible";
    // The walk starts at the object itself, so its own switch is blamed before a parent's. For a
    // label that is on, inside a panel that is off, the message names the panel's path.
    for (GameObject* a = &o; a; a = a->parent())
        if (!a->activeSelf()) return a == &o ? "not visible (inactive)" : "not visible (" + a->path() + " is inactive)";
    // Reached only when the object counts as hidden although neither it nor a parent is switched
    // off.
    return "not visible";
}

// Shared by three predicates, told apart by `which` as bound in the table: 0 is active, 1
// inactive, 2 visible. The first two read the object's own switch, the third also depends on its
// parents. An object that is on under a parent that is off therefore satisfies `active` but not
// `visible`.
St activeLike(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error, int which) {
    GameObject* o = nullptr;
    St st = objectArg(ctx, e.args[0], o, error);
    if (st != St::Ok) return st;
    if (which == 2) {
        out.actual = Value(o->activeInHierarchy());
        out.actualText = visibility(*o);
        out.holds = o->activeInHierarchy();
    } else {
        out.actual = Value(o->activeSelf());
        out.actualText = o->activeSelf() ? "active" : "inactive";
        out.holds = which == 0 ? o->activeSelf() : !o->activeSelf();
    }
    return St::Ok;
}

// A key that is not stored gives a null Value, which is how prefExpr recognises an absent
// preference. The last line takes whatever is left to be a string: std::get throws on another
// alternative, so a new kind of preference needs its own branch above it.
Value prefValue(Engine& engine, const std::string& key) {
    std::optional<PrefValue> raw = engine.prefs().raw(key);
    if (!raw) return Value();
    if (auto i = std::get_if<int32_t>(&*raw)) return Value(static_cast<int>(*i));
    if (auto f = std::get_if<float>(&*raw)) return Value(*f);
    return Value(std::get<std::string>(*raw));
}

// The trailing f tells a stored float from a stored int in messages, where both could otherwise
// look the same.
std::string prefText(const Value& v) {
    if (v.isNull()) return "absent";
    if (v.is<float>()) return formatFloat(v.as<float>()) + "f";
    return formatScenarioValue(v);
}

St prefExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string&) {
    out.actual = prefValue(ctx.engine(), e.args[0].text);
    out.actualText = prefText(out.actual);
    // Form 0 is `KEY absent`, by the order of the forms in the table below. Only that form decides
    // by itself; `KEY OP VALUE` leaves `holds` unset so that the evaluator compares. Reordering
    // the forms would break this test.
    if (e.form == 0) out.holds = out.actual.isNull();
    return St::Ok;
}

St recordExpr(ScenarioContext&, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    const StaticInfo* s = StaticRegistry::instance().find(e.args[0].text);
    // An unknown static is an Error rather than NotFound, so a `waitfor` fails at once instead of
    // waiting for a name that is misspelt.
    if (!s) {
        error = "no static " + e.args[0].text + " in the selection record or the game";
        return St::Error;
    }
    out.actual = s->get();
    return St::Ok;
}

St textExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    Text* t = nullptr;
    St st = componentArg(ctx, e.args[0], t, error);
    if (st == St::Ok) out.actual = Value(t->text());
    return st;
}

St spriteExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    Image* img = nullptr;
    St st = componentArg(ctx, e.args[0], img, error);
    // An Image without a sprite is not a failure: `actual` stays null and the status is still Ok.
    if (st == St::Ok && img->sprite()) out.actual = Value(img->sprite()->name);
    return st;
}

St sceneExpr(ScenarioContext& ctx, const ScenarioExpr&, ExprOutcome& out, std::string&) {
    // With a negative scene index there is no name to read, so `actual` stays null.
    if (ctx.engine().activeSceneIndex() >= 0) out.actual = Value(ctx.engine().activeSceneName());
    return St::Ok;
}

St enabledExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error, bool wantEnabled) {
    GameObject* o = nullptr;
    St st = objectArg(ctx, e.args[0], o, error);
    if (st != St::Ok) return st;
    const std::string& type = e.args[1].text;
    // The type name is checked before the component is looked up to keep two cases apart: an
    // unknown type is a fault of the scenario (Error), while a known type missing from this object
    // may still appear (NotFound).
    if (!scenarioType(type)) {
        error = "unknown component type " + type;
        return St::Error;
    }
    Component* c = o->getComponent(type);
    if (!c) {
        error = "no " + type + " on " + o->path();
        return St::NotFound;
    }
    out.actual = Value(c->enabled());
    out.actualText = c->enabled() ? "enabled" : "disabled";
    out.holds = c->enabled() == wantEnabled;
    return St::Ok;
}

// A material named directly (an asset name), or an address reaching one: a material held in a
// field, or the material of the renderer on an object.
St materialArg(ScenarioContext& ctx, const ScenarioArg& a, Material*& out, std::string& error) {
    const ScenarioAddress& addr = a.address;
    // Material assets win over objects: a bare word that names both means the material. When no
    // material matches, `out` is null and the word is resolved as an ordinary address below.
    if (addr.base == ScenarioAddress::Base::Name && addr.steps.empty())
        if ((out = ctx.engine().assets().material(addr.name))) return St::Ok;
    ScenarioPlace p;
    St st = ctx.resolve(addr, p, error);
    if (st != St::Ok) {
        // For a bare word both readings have now failed, so the message mentions both instead of
        // only the resolver's reason. The status stays the resolver's own.
        if (addr.base == ScenarioAddress::Base::Name && addr.steps.empty())
            error = "no material or object named " + addr.name;
        return st;
    }
    // The kind check is what makes the cast below valid. A reference to another kind of asset,
    // such as a texture, falls through to the Error at the end.
    if (p.value.is<AssetRef>() && p.value.as<AssetRef>().kind == AssetKind::Material) {
        out = static_cast<Material*>(p.value.as<AssetRef>().asset);
        if (!out) {
            error = addr.text + " holds no material";
            return St::NotFound;
        }
        return St::Ok;
    }
    // An object or component place carries its object directly; another place counts only if its
    // value is an object id, which is looked up in the engine. A null result here ends in "is not
    // a material".
    GameObject* o = p.kind == ScenarioPlace::Kind::Object || p.kind == ScenarioPlace::Kind::Component ? p.object
                    : p.value.is<ObjectId>() ? ctx.engine().get(p.value.as<ObjectId>())
                                             : nullptr;
    if (o) {
        auto* r = o->getComponent<MeshRenderer>();
        if (r && r->material) {
            out = r->material;
            return St::Ok;
        }
        error = o->path() + " has no renderer with a material";
        return St::NotFound;
    }
    error = addr.text + " is not a material";
    return St::Error;
}

St colorExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    Material* m = nullptr;
    St st = materialArg(ctx, e.args[0], m, error);
    if (st != St::Ok) return st;
    out.actual = Value(m->color);
    // The four channels sit in args 2 to 5, after the object (0) and the operator (1). They are
    // joined into one vector here because the evaluator takes a single expected value. With the
    // comparison left out there are no numbers to read.
    if (!e.comparisonLeftOut) {
        glm::vec4 want;
        for (int i = 0; i < 4; ++i) want[i] = static_cast<float>(e.args[2 + static_cast<size_t>(i)].number);
        out.expected = Value(want);
    }
    return St::Ok;
}

St textureExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    Material* m = nullptr;
    St st = materialArg(ctx, e.args[0], m, error);
    if (st != St::Ok) return st;
    // A material without a main texture leaves `actual` null.
    if (m->mainTexture) out.actual = Value(m->mainTexture->name);
    const ScenarioArg* want = e.expected();
    if (!want) return St::Ok;
    const ScenarioOperand& o = want->operand;
    if (o.kind == ScenarioOperand::Kind::Address && o.address.base == ScenarioAddress::Base::Name &&
        o.address.steps.empty()) {
        // The texture's name is compared as text, as `actual` is. Trying this before ctx.value()
        // lets a bare word mean a texture rather than an address.
        if (ctx.engine().assets().texture(o.address.name)) {
            out.expected = Value(o.address.name);
            return St::Ok;
        }
    }
    Value v;
    st = ctx.value(o, v, error);
    if (st != St::Ok) return st;
    // A reference is reduced to its asset's name so that both sides are texts; an empty reference
    // becomes null, like a material without a texture.
    if (v.is<AssetRef>()) v = v.as<AssetRef>().asset ? Value(v.as<AssetRef>().asset->name) : Value();
    out.expected = v;
    return St::Ok;
}

St fieldExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    ScenarioPlace p;
    St st = ctx.resolve(e.args[0].address, p, error);
    if (st != St::Ok) return st;
    out.actual = p.value;
    // A component reads as its object's id, which says little in a message, so the type and path
    // are shown instead. The comparison still uses the id.
    if (p.kind == ScenarioPlace::Kind::Component)
        out.actualText = p.component->type().name + " on " + p.object->path();
    const ScenarioArg* want = e.expected();
    if (!want) return St::Ok;
    // A bare word names an asset when the field holds one (field SceneProbe.material == Red).
    const ScenarioOperand& o = want->operand;
    // The lookup is limited to the asset kind the field holds. If it finds nothing, `expected`
    // stays unset and the evaluator resolves the word as an address.
    if (p.value.is<AssetRef>() && o.kind == ScenarioOperand::Kind::Address &&
        o.address.base == ScenarioAddress::Base::Name && o.address.steps.empty() &&
        ctx.engine().assets().find(p.value.as<AssetRef>().kind, o.address.name))
        out.expected = Value(o.address.name);
    return St::Ok;
}

// `which` is bound in the table: 0 playing, 1 stopped, 2 volume, 3 clip. The first two give their
// own verdict, the others only a value to compare. A source without a clip leaves `actual` null.
St audioExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error, int which) {
    AudioSource* a = nullptr;
    St st = componentArg(ctx, e.args[0], a, error);
    if (st != St::Ok) return st;
    switch (which) {
        case 0:  // playing
        case 1:  // stopped
            out.actual = Value(a->isPlaying());
            out.actualText = a->isPlaying() ? "playing" : "stopped";
            out.holds = which == 0 ? a->isPlaying() : !a->isPlaying();
            break;
        case 2: out.actual = Value(a->volume()); break;
        case 3:
            if (a->clip) out.actual = Value(a->clip->name);
            break;
    }
    return St::Ok;
}

St logContains(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string&) {
    const std::string& s = e.args[0].text;
    const auto& lines = ctx.engine().logLines();
    for (const auto& l : lines)
        if (l.find(s) != std::string::npos) {
            out.holds = true;
            out.actualText = quoteText(l);
            return St::Ok;
        }
    // Set explicitly, because an unset `holds` means "no verdict", and this form has no operator
    // for the evaluator to fall back on.
    out.holds = false;
    out.actualText = "no line contains it (" + std::to_string(lines.size()) + " lines in the log)";
    return St::Ok;
}

// Counts matching lines, not occurrences: a line "hit hit" adds 1 for the text "hit".
St logCount(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string&) {
    int n = 0;
    for (const auto& l : ctx.engine().logLines())
        if (l.find(e.args[0].text) != std::string::npos) ++n;
    out.actual = Value(n);
    return St::Ok;
}

St sequencesExpr(ScenarioContext& ctx, const ScenarioExpr& e, ExprOutcome& out, std::string& error) {
    const ScenarioArg& comp = e.args[0];
    const std::string& name = e.args[1].text;
    const TypeInfo* type = scenarioType(comp.text);
    if (!type) {
        error = "unknown component type " + comp.text;
        return St::Error;
    }
    // Like an unknown type, an undeclared sequence name is an Error. It is checked before looking
    // for instances, so a wrong name is reported even when the scene has no such component.
    if (!type->sequences.count(name)) {
        error = comp.text + " has no timed sequence named " + quoteText(name);
        return St::Error;
    }
    auto comps = ctx.engine().componentsOfType(comp.text);
    // Instances count from 0: with two components, #0 and #1 exist and #2 is NotFound.
    if (comp.instance >= static_cast<int>(comps.size())) {
        error = comps.empty() ? "no " + comp.text + " in the scene"
                              : "no " + comp.text + "#" + std::to_string(comp.instance) + " (there are " +
                                    std::to_string(comps.size()) + ")";
        return St::NotFound;
    }
    // The count covers this one instance, not all components of the type.
    out.actual = Value(comps[static_cast<size_t>(comp.instance)]->runningSequences(name));
    return St::Ok;
}

}  // namespace

// Each key must equal the name in the parsed expression, including the two-word `log` ones.
// Handlers read `args` by position and prefExpr reads the form's index, so a changed form needs
// its handler changed with it. The constants bound last select the variant of a shared handler.
void installBuiltinExpressions(std::map<std::string, ScenarioExpressionEntry>& t) {
    using namespace std::placeholders;
    t["active"] = scenarioExpressionEntry({"OBJECT"}, std::bind(activeLike, _1, _2, _3, _4, 0));
    t["inactive"] = scenarioExpressionEntry({"OBJECT"}, std::bind(activeLike, _1, _2, _3, _4, 1));
    t["visible"] = scenarioExpressionEntry({"OBJECT"}, std::bind(activeLike, _1, _2, _3, _4, 2));
    t["pref"] = scenarioExpressionEntry({"KEY absent", "KEY OP VALUE"}, prefExpr);
    t["record"] = scenarioExpressionEntry({"STATIC OP VALUE"}, recordExpr);
    t["text"] = scenarioExpressionEntry({"OBJECT OP VALUE"}, textExpr);
    t["sprite"] = scenarioExpressionEntry({"OBJECT EQ VALUE"}, spriteExpr);
    t["scene"] = scenarioExpressionEntry({"EQ VALUE"}, sceneExpr);
    t["enabled"] = scenarioExpressionEntry({"OBJECT TYPE"}, std::bind(enabledExpr, _1, _2, _3, _4, true));
    t["disabled"] = scenarioExpressionEntry({"OBJECT TYPE"}, std::bind(enabledExpr, _1, _2, _3, _4, false));
    t["color"] = scenarioExpressionEntry({"OBJECT EQ NUMBER NUMBER NUMBER NUMBER"}, colorExpr);
    t["texture"] = scenarioExpressionEntry({"OBJECT EQ VALUE"}, textureExpr);
    t["field"] = scenarioExpressionEntry({"ADDRESS OP VALUE"}, fieldExpr);
    t["playing"] = scenarioExpressionEntry({"OBJECT"}, std::bind(audioExpr, _1, _2, _3, _4, 0));
    t["stopped"] = scenarioExpressionEntry({"OBJECT"}, std::bind(audioExpr, _1, _2, _3, _4, 1));
    t["volume"] = scenarioExpressionEntry({"OBJECT OP VALUE"}, std::bind(audioExpr, _1, _2, _3, _4, 2));
    t["clip"] = scenarioExpressionEntry({"OBJECT EQ VALUE"}, std::bind(audioExpr, _1, _2, _3, _4, 3));
    t["log contains"] = scenarioExpressionEntry({"TEXT"}, logContains);
    t["log count"] = scenarioExpressionEntry({"TEXT OP VALUE"}, logCount);
    t["sequences"] = scenarioExpressionEntry({"COMPONENT NAME OP VALUE"}, sequencesExpr);

}

ScenarioStatus evaluateScenarioExpression(ScenarioContext& ctx, const ScenarioExpr& e, ScenarioEvaluation& out,
                                          std::string& error) {
    auto& table = scenarioExpressions();
    auto it = table.find(e.name);
    if (it == table.end() || !it->second.handler) {
        error = "unknown expression " + e.name;
        return St::Error;
    }
    ExprOutcome o;
    St st = it->second.handler(ctx, e, o, error);
    if (st != St::Ok) return st;
    // Reset only after the handler succeeded; when it fails, the caller's `out` is left as it was.
    out = ScenarioEvaluation{};
    out.actual = o.actual;
    out.actualText = o.actualText.empty() ? formatScenarioValue(o.actual) : o.actualText;
    // A handler's own verdict comes before everything else, so a predicate is never marked
    // `valueOnly`, even when it is only printed.
    if (o.holds) {
        out.holds = *o.holds;
        return St::Ok;
    }
    if (e.comparisonLeftOut) {
        out.valueOnly = true;
        return St::Ok;
    }
    const ScenarioArg* op = e.op();
    // Reached when a handler set no verdict and the form has no operator, so there is nothing to
    // decide by.
    if (!op) {
        error = e.name + " gave no verdict";
        return St::Error;
    }
    Value expected;
    // A handler's expected value replaces the written one, which is then not evaluated at all.
    if (o.expected) {
        expected = *o.expected;
    } else if (const ScenarioArg* want = e.expected()) {
        if (want->kind == ScenarioArg::Kind::Operand) {
            st = ctx.value(want->operand, expected, error);
            if (st != St::Ok) return st;
        } else if (want->kind == ScenarioArg::Kind::Number) {
            expected = want->integer ? Value(static_cast<int>(want->intValue)) : Value(want->number);
        } else {
            expected = Value(want->text);
        }
    }
    // For `pref coins >= 100` with 120 stored as an int, prefExpr leaves `holds` unset, `expected`
    // becomes 100, and 120 >= 100 holds. The value read is always the left side.
    out.holds = compareScenarioValues(o.actual, op->op, expected);
    return St::Ok;
}

}  // namespace stopline
