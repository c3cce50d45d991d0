// The built-in commands of the scenario language.
#include <cmath>

#include "app/scenario_expressions.h"
#include "app/scenario_table.h"
#include "platform/services/pref_store.h"
#include "platform/physics/physics_components.h"
#include "platform/media/render_components.h"
#include "platform/core/trace.h"
#include "platform/ui/ui_components.h"

namespace stopline {

namespace {

using St = ScenarioStatus;
using Cmd = ScenarioCommand;

constexpr double kMaxWaitSeconds = 3600;  // of game time, for one command
// Limit for one `frames` command, which is counted in frames and so isn't covered by
// kMaxWaitSeconds.
constexpr int64_t kMaxFrames = 1000000;
constexpr int64_t kMaxSpawnChildren = 1000;
// Seconds of game time a `waitfor` may take when it has no `within` part.
constexpr double kDefaultWaitfor = 60;

// Folds NotFound and Error into one failure, for commands that stop on either. waitforCmd looks at
// the status itself, because there NotFound only means "not yet".
bool found(St st) { return st == St::Ok; }

bool objectOf(ScenarioContext& ctx, const ScenarioArg& a, GameObject*& o, std::string& error) {
    return found(ctx.resolveObject(a.address, o, error));
}

// Finds the object first and then its component, with a separate error for each step. On success
// `out` is not null; callers start with a null pointer and use it only after a true result.
template <class T>
bool componentOf(ScenarioContext& ctx, const ScenarioArg& a, T*& out, std::string& error) {
    GameObject* o = nullptr;
    if (!objectOf(ctx, a, o, error)) return false;
    out = o->getComponent<T>();
    if (!out) error = std::string("no ") + T::kTypeName + " on " + o->path();
    return out != nullptr;
}

// For commands whose effect is applied when the file's engine is made. They still need a handler
// in the table, but have nothing left to do when the script reaches them.
bool nothing(ScenarioContext&, const Cmd&, std::string&) { return true; }

// ---- set-up ----

bool prefCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    Value v;
    if (!found(ctx.value(c.args[1].operand, v, error))) return false;
    const std::string& key = c.args[0].text;
    PrefStore& prefs = ctx.engine().prefs();
    // The value's own type picks the setter and nothing is converted between types. A value of
    // another type, such as a bool, falls through to the error.
    if (v.is<int>()) {
        prefs.setInt(key, v.as<int>());
    } else if (v.is<float>()) {
        prefs.setFloat(key, v.as<float>());
    } else if (v.is<std::string>()) {
        prefs.setString(key, v.as<std::string>());
    } else {
        error = "a preference holds a whole number, a number or a text, not " + formatScenarioValue(v);
        return false;
    }
    return true;
}

bool recordCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    const StaticInfo* s = StaticRegistry::instance().find(c.args[0].text);
    if (!s) {
        error = "no static " + c.args[0].text + " in the selection record or the game";
        return false;
    }
    // Builds by hand the place that `set` would get from ctx.resolve, so that both commands write
    // through ctx.assign. The static's declared kind also goes to valueFor, which reads the
    // written value with that kind in view.
    ScenarioPlace p;
    p.kind = ScenarioPlace::Kind::Static;
    p.stat = s;
    p.kindName = s->kind;
    p.where = s->name;
    Value v;
    return found(ctx.valueFor(c.args[1].operand, s->kind, v, error)) && ctx.assign(p, v, error);
}

bool internetCmd(ScenarioContext& ctx, const Cmd& c, std::string&) {
    ctx.engine().setInternet(c.args[0].text == "on");
    return true;
}

bool memoryCmd(ScenarioContext& ctx, const Cmd& c, std::string&) {
    ctx.engine().setMemoryMB(static_cast<int>(c.args[0].intValue));
    return true;
}

bool randomCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    for (const auto& item : c.args[0].items) {
        // The number was parsed as 64 bits and the engine's queue takes an int, so the range is
        // checked before the cast could change the value. Items are queued in the order written.
        if (item.intValue < INT32_MIN || item.intValue > INT32_MAX) {
            error = "random " + item.text + " is out of range";
            return false;
        }
        ctx.engine().queueRandom(static_cast<int>(item.intValue));
    }
    return true;
}

// ---- starting ----

bool startScene(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    // An asset failure is reported here, ahead of the load, so the script's author sees the real
    // cause and not a scene error that follows from it.
    if (!ctx.assetsError().empty()) {
        error = "the assets cannot be loaded: " + ctx.assetsError();
        return false;
    }
    std::string why;
    // One handler serves two commands and tells them apart by name: `boot` loads scene number 0,
    // `load` the scene named in its argument.
    bool ok = c.name == "boot" ? ctx.engine().loadSceneNow(0, why) : ctx.engine().loadSceneNow(c.args[0].text, why);
    if (!ok) error = c.name + ": " + why;
    return ok;
}

// ---- time ----

bool checkDuration(double seconds, std::string& error) {
    // Only the upper end is limited, and what counts is the time still to pass. At game time 500,
    // `until 4000` leaves 3500 s and is accepted; at time 100 it leaves 3900 s and is refused.
    if (seconds > kMaxWaitSeconds) {
        error = "a wait of more than " + std::to_string(static_cast<int>(kMaxWaitSeconds)) + " s of game time";
        return false;
    }
    return true;
}

bool waitCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    double s = c.args[0].number;
    // `wait` is relative, so the current time is added to get the absolute time that runUntil
    // takes.
    return checkDuration(s, error) && ctx.runUntil(ctx.engine().time() + s, error);
}

bool untilCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    double t = c.args[0].number;
    // `until` already names an absolute time; the current time is subtracted only for the length
    // check.
    return checkDuration(t - ctx.engine().time(), error) && ctx.runUntil(t, error);
}

// Checks the count before the first frame, so a refused command runs none. Afterwards it stops at
// the first frame that fails, with the error runFrame left.
bool framesCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    if (c.args[0].intValue > kMaxFrames) {
        error = "more than " + std::to_string(kMaxFrames) + " frames";
        return false;
    }
    for (int64_t i = 0; i < c.args[0].intValue; ++i)
        if (!ctx.runFrame(error)) return false;
    return true;
}

// Evaluates, then checks the deadline, then runs one frame, and repeats. An expression that
// already holds therefore uses no game time, and the one at the deadline still gets a last look
// before the timeout.
bool waitforCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    const ScenarioExpr& e = *c.args[0].expr;
    // The optional group fills two arguments: args[1] is the word `within` and args[2] the
    // seconds.
    double limit = c.args[2].present() ? c.args[2].number : kDefaultWaitfor;
    if (!checkDuration(limit, error)) return false;
    double deadline = ctx.engine().time() + limit;
    for (;;) {
        ScenarioEvaluation r;
        std::string why;
        St st = evaluateScenarioExpression(ctx, e, r, why);
        // Only Error ends the wait early, since more frames won't repair a bad expression.
        // NotFound goes on, because the object may appear in a later frame; if it never does, its
        // message ends up in the timeout error.
        if (st == St::Error) {
            error = why;
            return false;
        }
        if (st == St::Ok && r.holds) return true;
        // The small slack absorbs rounding in the summed frame times. With a deadline of 1.0, a
        // clock at 0.9999999999 counts as there instead of costing one more frame.
        if (ctx.engine().time() + 1e-9 >= deadline) {
            error = "waitfor timed out after " + formatFloat(static_cast<float>(limit)) + " s: " + e.text + ", " +
                    (st == St::Ok ? "actual " + r.actualText : why);
            return false;
        }
        if (!ctx.runFrame(error)) return false;
    }
}

// ---- acting ----

bool pressCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    // The target is written as type, instance and operation. The checks go from general to
    // particular (type, operation, instance, argument), so the first error names the outermost
    // part that is wrong, and the operation is called only once all have passed.
    const ScenarioArg& target = c.args[0];
    const TypeInfo* type = scenarioType(target.text);
    if (!type) {
        error = "unknown component type " + target.text;
        return false;
    }
    const OperationInfo* op = type->operation(target.member);
    if (!op) {
        error = target.text + " has no operation " + target.member;
        // A timed sequence is kept apart from the plain operations, so its name is not found
        // above. The hint tells the author that the name exists but can't be pressed.
        if (type->sequences.count(target.member)) error += " (" + target.member + " is a timed sequence)";
        return false;
    }
    auto comps = ctx.engine().componentsOfType(target.text);
    // Instances count from 0: with two components, #0 and #1 are valid, and #2 gives "(there are
    // 2)". This check is also what makes the indexing in the final call valid.
    if (target.instance >= static_cast<int>(comps.size())) {
        error = comps.empty() ? "no " + target.text + " in the scene"
                              : "no " + target.text + "#" + std::to_string(target.instance) + " (there are " +
                                    std::to_string(comps.size()) + ")";
        return false;
    }
    std::string opName = target.text + "." + target.member;
    Value arg;
    if (op->arg == ArgKind::None) {
        if (c.args[1].present()) {
            error = opName + " takes no argument";
            return false;
        }
    } else {
        if (!c.args[1].present()) {
            error = opName + " needs an argument (" + argKindName(op->arg) + ")";
            return false;
        }
        Value v;
        if (!found(ctx.value(c.args[1].operand, v, error))) return false;
        double d = 0;
        // A bool is ruled out explicitly, whatever number() would make of it, so that `true` can't
        // pass as a number for an Int or Float operation.
        bool number = !v.is<bool>() && v.number(d);
        switch (op->arg) {
            case ArgKind::Int:
                // A value such as 3.0 passes and becomes 3, while 2.5 is refused. 3000000000 is
                // refused too, because it doesn't fit an int and the cast below would be
                // undefined. The limit is symmetric, so -2147483648 is also refused.
                if (!number || d != std::floor(d) || std::fabs(d) > 2147483647.0) {
                    error = opName + " takes a whole number, not " + formatScenarioValue(v);
                    return false;
                }
                arg = Value(static_cast<int>(d));
                break;
            case ArgKind::Float:
                if (!number) {
                    error = opName + " takes a number, not " + formatScenarioValue(v);
                    return false;
                }
                arg = Value(static_cast<float>(d));
                break;
            case ArgKind::Bool:
                if (!v.is<bool>()) {
                    error = opName + " takes true or false, not " + formatScenarioValue(v);
                    return false;
                }
                arg = v;
                break;
            case ArgKind::String:
                if (!v.is<std::string>()) {
                    error = opName + " takes a quoted text, not " + formatScenarioValue(v);
                    return false;
                }
                arg = v;
                break;
            case ArgKind::None: break;
        }
    }
    op->call(comps[static_cast<size_t>(target.instance)], arg);
    return true;
}

// Why the player could not use a control on `o`, or empty when it can be used.
std::string unusable(const Component& c, bool interactable) {
    GameObject& o = c.gameObject();
    // The order decides which reason is shown when several apply: the control's own interactable
    // flag, then the object's place in the hierarchy, then the component's enabled flag.
    if (!interactable) return o.path() + " is not interactable";
    if (!o.activeInHierarchy()) return o.path() + " is not active in the hierarchy";
    if (!c.enabled()) return "its " + c.type().name + " is disabled";
    return "";
}

bool clickCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    Button* b = nullptr;
    if (!componentOf(ctx, c.args[0], b, error)) return false;
    std::string why = unusable(*b, b->interactable);
    // A missing button fails the command, but one that can't be used only leaves a note and the
    // script goes on, as when a player taps a dead control. sliderCmd and typeCmd follow the same
    // rule.
    if (!why.empty()) {
        ctx.note("click ignored: " + why);
        return true;
    }
    b->click();
    return true;
}

bool sliderCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    Slider* s = nullptr;
    if (!componentOf(ctx, c.args[0], s, error)) return false;
    Value v;
    if (!found(ctx.value(c.args[1].operand, v, error))) return false;
    double d;
    // The value is checked before the control's state, so a wrong value fails the command even
    // when the slider would have ignored it.
    if (v.is<bool>() || !v.number(d)) {
        error = "a slider takes a number, not " + formatScenarioValue(v);
        return false;
    }
    std::string why = unusable(*s, s->interactable);
    if (!why.empty()) {
        ctx.note("slider ignored: " + why);
        return true;
    }
    s->setValue(static_cast<float>(d));
    return true;
}

bool typeCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    InputField* f = nullptr;
    if (!componentOf(ctx, c.args[0], f, error)) return false;
    std::string why = unusable(*f, f->interactable);
    if (!why.empty()) {
        ctx.note("type ignored: " + why);
        return true;
    }
    // Takes the argument's text directly and does not evaluate an operand, unlike the slider's
    // value.
    f->type(c.args[1].text);
    return true;
}

enum class Contact { Enter, Stay, Exit, Collide };

// Tells every component of `to` about `other`. Hooks may hide, destroy or load: everything is looked
// up again before each call.
void deliver(Engine& engine, ObjectId to, ObjectId other, Contact kind) {
    GameObject* first = engine.get(to);
    // The count is taken once, so components that a hook adds to the end during this delivery are
    // not told. Removed ones are caught by the size check in the loop.
    size_t n = first ? first->components().size() : 0;
    for (size_t i = 0; i < n; ++i) {
        GameObject* t = engine.get(to);
        GameObject* o = engine.get(other);
        // Ends the whole delivery, not just one call, when either object is gone or the receiver
        // has become inactive. For example, if the first component's hook hides its own object,
        // the second component hears nothing.
        if (!t || !o || i >= t->components().size() || !t->activeInHierarchy()) return;
        Component* comp = t->components()[i].get();
        switch (kind) {
            case Contact::Enter: comp->onTriggerEnter(*o); break;
            case Contact::Stay: comp->onTriggerStay(*o); break;
            case Contact::Exit: comp->onTriggerExit(*o); break;
            case Contact::Collide: comp->onCollisionEnter(*o); break;
        }
    }
}

bool contactCmd(ScenarioContext& ctx, const Cmd& c, std::string& error, Contact kind) {
    GameObject* car = ctx.playerCar(error);
    if (!car) return false;
    GameObject* other = nullptr;
    if (!objectOf(ctx, c.args[0], other, error)) return false;
    // Both sides must be active and not destroyed, or no hook is called on either. As with a click
    // on a dead control, this is a note and not a failure.
    for (GameObject* o : {car, other})
        if (!o->activeInHierarchy() || o->isDestroyed()) {
            ctx.note(c.name + " ignored: " + o->path() + " is not active in the hierarchy");
            return true;
        }
    // The ids are taken before the first delivery because its hooks may destroy either object.
    // From here on `car` and `other` must not be used; deliver looks both up by id.
    ObjectId carId = car->id(), otherId = other->id();
    // The car's components hear first, then the other object's. If the first round removes or
    // hides something, the second sees that and may do nothing.
    deliver(ctx.engine(), carId, otherId, kind);
    deliver(ctx.engine(), otherId, carId, kind);
    return true;
}

// Creates the object detached and starts the list of built ids with it. The caller adds components
// and children, then hands the list to commitSpawn, which has to come last.
GameObject& spawnRoot(ScenarioContext& ctx, const Cmd& c, std::vector<ObjectId>& built) {
    GameObject& o = ctx.engine().createDetached(c.args[0].text);
    if (const ScenarioArg* tag = c.option("tag")) o.tag = tag->text;
    built.push_back(o.id());
    return o;
}

void commitSpawn(ScenarioContext& ctx, const Cmd& c, GameObject& root, const std::vector<ObjectId>& built) {
    // The id is read before the commit, so `root` isn't touched after the engine has taken the
    // objects over. The name is then remembered for later commands.
    ObjectId id = root.id();
    ctx.engine().commitLoaded(built);
    ctx.rememberSpawned(c.args[0].text, id);
}

bool spawnZone(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    const ScenarioArg* children = c.option("children");
    int64_t n = children ? children->intValue : 0;
    // Checked before anything is created, so a refused command leaves no half-built objects
    // behind.
    if (n > kMaxSpawnChildren) {
        error = "children= takes at most " + std::to_string(kMaxSpawnChildren);
        return false;
    }
    Engine& e = ctx.engine();
    std::vector<ObjectId> built;
    GameObject& zone = spawnRoot(ctx, c, built);
    auto& box = static_cast<BoxCollider&>(e.addComponentTo(zone, *typeInfoOf<BoxCollider>()));
    box.setTrigger(true);
    // The children start hidden, as the hint objects under rule zones do, so that showing one is seen.
    for (int64_t i = 0; i < n; ++i) {
        // Each round adds two objects, a parent ahead of its child. With children=2 the list holds
        // five ids: the zone, child0, its inner, child1, its inner.
        GameObject& child = e.createDetached("child" + std::to_string(i));
        e.attach(child, &zone);
        child.initActive(false);
        built.push_back(child.id());
        // The inner object isn't switched off itself; it is hidden only through its parent, so
        // showing the child brings it up as well.
        GameObject& inner = e.createDetached("inner");
        e.attach(inner, &child);
        built.push_back(inner.id());
    }
    commitSpawn(ctx, c, zone, built);
    return true;
}

bool spawnObstacle(ScenarioContext& ctx, const Cmd& c, std::string&) {
    Engine& e = ctx.engine();
    std::vector<ObjectId> built;
    GameObject& o = spawnRoot(ctx, c, built);
    // All spawned obstacles share one material, made by the first spawn and found by name
    // afterwards. Changing its colour through one obstacle therefore changes the others too.
    Material* m = e.assets().material("spawned");
    if (!m) {
        m = &e.assets().addMaterial("spawned");
        m->color = m->initialColor = Color(0.8f, 0.4f, 0.1f, 1);
    }
    auto& r = static_cast<MeshRenderer&>(e.addComponentTo(o, *typeInfoOf<MeshRenderer>()));
    r.mesh = "cube";
    r.material = m;
    // setTrigger isn't called here, unlike in spawnZone, where the box is explicitly made a
    // trigger.
    e.addComponentTo(o, *typeInfoOf<BoxCollider>());
    commitSpawn(ctx, c, o, built);
    return true;
}

bool setCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    ScenarioPlace p;
    // The place is resolved before the value because its kind is needed to read the value. Nothing
    // is assigned unless both steps succeed.
    if (!found(ctx.resolve(c.args[0].address, p, error))) return false;
    Value v;
    if (!found(ctx.valueFor(c.args[1].operand, p.kindName, v, error))) return false;
    return ctx.assign(p, v, error);
}

bool showHide(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    GameObject* o = nullptr;
    if (!objectOf(ctx, c.args[0], o, error)) return false;
    // Registered under `show` and `hide` only, so any name other than "show" means hide.
    o->setActive(c.name == "show");
    return true;
}

bool appCmd(ScenarioContext& ctx, const Cmd& c, std::string&) {
    ctx.engine().applicationPause(c.args[0].text == "pause");
    return true;
}

// ---- checking ----

bool expectCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    const ScenarioExpr& e = *c.args[0].expr;
    ScenarioEvaluation r;
    // Evaluated once, with no frames run; a condition that needs time belongs in `waitfor`. An
    // object that isn't found fails the check here, where `waitfor` would keep trying.
    if (!found(evaluateScenarioExpression(ctx, e, r, error))) return false;
    if (r.holds) return true;
    error = "expected " + e.text + ", actual " + r.actualText;
    return false;
}

bool printCmd(ScenarioContext& ctx, const Cmd& c, std::string& error) {
    const ScenarioArg& a = c.args[0];
    if (a.kind == ScenarioArg::Kind::Expr) {
        ScenarioEvaluation r;
        if (!found(evaluateScenarioExpression(ctx, *a.expr, r, error))) return false;
        // An expression without a comparison prints its value. One with a comparison prints true
        // or false, and false also shows the actual value, so the author needn't print it
        // separately.
        ctx.note(a.expr->text + " = " + (r.valueOnly ? r.actualText : r.holds ? "true" : "false (" + r.actualText + ")"));
        return true;
    }
    ScenarioPlace p;
    if (!found(ctx.resolve(a.address, p, error))) return false;
    // A component as a whole has no single value to format, so its type and its object's path are
    // printed instead.
    std::string shown = p.kind == ScenarioPlace::Kind::Component
                            ? p.component->type().name + " on " + p.object->path()
                            : formatScenarioValue(p.value);
    ctx.note(a.address.text + " = " + shown);
    return true;
}

}  // namespace

// The commands of the interpreter itself. Those of a subsystem (advertising, physics, driving) are
// defined in that subsystem's own file.
void installBuiltinCommands(std::map<std::string, ScenarioCommandEntry>& t) {
    using namespace std::placeholders;

    // set-up; the before-boot ones are applied when the file's engine is made
    t["assets"] = scenarioCommandEntry({"TEXT"}, nothing, true);
    t["pref"] = scenarioCommandEntry({"KEY VALUE"}, prefCmd);
    t["record"] = scenarioCommandEntry({"STATIC VALUE"}, recordCmd);
    t["internet"] = scenarioCommandEntry({"on|off"}, internetCmd);
    // Marked before-boot like `assets`, `seed` and `fps`, but with a real handler: memoryCmd
    // passes the amount to the engine.
    t["memory"] = scenarioCommandEntry({"COUNT"}, memoryCmd, true);
    t["seed"] = scenarioCommandEntry({"COUNT"}, nothing, true);
    t["random"] = scenarioCommandEntry({"INT..."}, randomCmd);
    t["fps"] = scenarioCommandEntry({"COUNT"}, nothing, true);

    // starting
    t["boot"] = scenarioCommandEntry({""}, startScene);
    t["load"] = scenarioCommandEntry({"NAME"}, startScene);

    // time
    t["wait"] = scenarioCommandEntry({"SECONDS"}, waitCmd);
    t["until"] = scenarioCommandEntry({"SECONDS"}, untilCmd);
    t["frames"] = scenarioCommandEntry({"COUNT"}, framesCmd);
    t["waitfor"] = scenarioCommandEntry({"EXPR [within SECONDS]"}, waitforCmd);

    // acting
    t["press"] = scenarioCommandEntry({"OPERATION [VALUE]"}, pressCmd);
    t["click"] = scenarioCommandEntry({"OBJECT"}, clickCmd);
    // The four contact commands share contactCmd; bind fixes its last parameter, so that the
    // result has the three-argument shape the table expects.
    t["enter"] = scenarioCommandEntry({"OBJECT"}, std::bind(contactCmd, _1, _2, _3, Contact::Enter));
    t["stay"] = scenarioCommandEntry({"OBJECT"}, std::bind(contactCmd, _1, _2, _3, Contact::Stay));
    t["exit"] = scenarioCommandEntry({"OBJECT"}, std::bind(contactCmd, _1, _2, _3, Contact::Exit));
    t["collide"] = scenarioCommandEntry({"OBJECT"}, std::bind(contactCmd, _1, _2, _3, Contact::Collide));
    // tag= and children= are looked up by name with option(), and either may be left out: no tag
    // is set then, and the zone gets no children.
    t["spawn zone"] = scenarioCommandEntry({"NAME tag=NAME children=COUNT"}, spawnZone);
    t["spawn obstacle"] = scenarioCommandEntry({"NAME tag=NAME"}, spawnObstacle);
    t["set"] = scenarioCommandEntry({"ADDRESS VALUE"}, setCmd);
    t["show"] = scenarioCommandEntry({"OBJECT"}, showHide);
    t["hide"] = scenarioCommandEntry({"OBJECT"}, showHide);
    t["app"] = scenarioCommandEntry({"pause|resume"}, appCmd);
    t["slider"] = scenarioCommandEntry({"OBJECT VALUE"}, sliderCmd);
    t["type"] = scenarioCommandEntry({"OBJECT TEXT"}, typeCmd);

    // checking
    t["expect"] = scenarioCommandEntry({"EXPR"}, expectCmd);
    t["print"] = scenarioCommandEntry({"PRINTABLE"}, printCmd);
}

}  // namespace stopline
