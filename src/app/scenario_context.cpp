/*
 * Turns scenario addresses into places in the running engine, and reads, compares, prints and
 * writes the values found there. Resolving starts at a base (car, spawned object, path, root,
 * static, component, object or asset) and then applies the steps one at a time, each replacing the
 * current place with a narrower one. A place carries both the value that was read and the pointers
 * needed to write it back, so it should be used before frames run that could destroy its target.
 * Operands go through the same resolver, and coercion then turns text into the asset or object
 * that the destination's kind name asks for. The frame functions advance the engine, sharing a
 * stall counter that spots game time standing still.
 */
#include "app/scenario_context.h"

#include <cmath>

#include "app/player_car.h"
#include "platform/scene/field_traits.h"
#include "platform/core/trace.h"

namespace stopline {

namespace {

// Absolute difference within which two numbers count as equal. It absorbs single-precision
// rounding: 0.1 stored as a float reads back as about 0.1000000015, which still equals a literal
// 0.1.
constexpr double kTolerance = 1e-4;

// Doubles as the test for whether a kind name is an asset kind at all. On false, out is left
// untouched. The script word for AssetKind::Prefab is "template", so "prefab" is not recognised
// here.
bool assetKindByName(const std::string& name, AssetKind& out) {
    static const std::pair<const char*, AssetKind> kKinds[] = {
        {"material", AssetKind::Material}, {"texture", AssetKind::Texture}, {"clip", AssetKind::Clip},
        {"sprite", AssetKind::Sprite},     {"template", AssetKind::Prefab},
    };
    for (const auto& [n, k] : kKinds)
        if (name == n) {
            out = k;
            return true;
        }
    return false;
}

// Strips one "list of " prefix, which is 8 characters long: "list of texture" gives "texture", and
// "list of list of object" gives "list of object". A kind that is not a list gives an empty
// string.
std::string elementKind(const std::string& listKind) {
    return listKind.rfind("list of ", 0) == 0 ? listKind.substr(8) : std::string();
}

// Wording for error messages of the form "it holds a vector". An asset reference with no asset in
// it is still "an asset" here, because the null test looks at the Value itself and not at what it
// refers to.
const char* valueKindName(const Value& v) {
    if (v.isNull()) return "nothing";
    if (v.is<bool>()) return "a bool";
    if (v.is<int>()) return "a whole number";
    if (v.is<float>()) return "a number";
    if (v.is<std::string>()) return "a text";
    if (v.is<glm::vec2>() || v.is<glm::vec3>() || v.is<glm::vec4>()) return "a vector";
    if (v.is<ObjectId>()) return "an object";
    if (v.is<AssetRef>()) return "an asset";
    if (v.is<RecordRef>()) return "a record";
    if (v.list()) return "a list";
    return "a value";
}

GameObject* objectNamed(Engine& e, const std::string& name) {
    // The first active object of that name; failing that, any object of that name, so that
    // `inactive NAME` and `show NAME` can find what is hidden.
    if (GameObject* o = e.findActiveByName(name)) return o;
    // The callback cannot stop the walk, so the !found test is what keeps the first match when
    // several objects share the name.
    GameObject* found = nullptr;
    e.forEachObject([&](GameObject& o) {
        if (!found && o.name == name) found = &o;
    });
    return found;
}

// A component place yields the object that owns the component. Other places yield an object just
// when their value is an object id, and the result is null if that id is empty or its object has
// been destroyed, so callers must check it.
GameObject* objectOfPlace(Engine& e, const ScenarioPlace& p) {
    if (p.kind == ScenarioPlace::Kind::Object || p.kind == ScenarioPlace::Kind::Component) return p.object;
    if (p.value.is<ObjectId>()) return e.get(p.value.as<ObjectId>());
    return nullptr;
}

// Flattens a vector or a list of numbers into doubles so that the two forms can be compared. An
// empty list, or a list holding a bool or something that is not a number, returns false, and out
// may then hold the items read before the bad one.
bool floatsOf(const Value& v, std::vector<double>& out) {
    out.clear();
    if (v.is<glm::vec2>()) {
        for (int i = 0; i < 2; ++i) out.push_back(v.as<glm::vec2>()[i]);
    } else if (v.is<glm::vec3>()) {
        for (int i = 0; i < 3; ++i) out.push_back(v.as<glm::vec3>()[i]);
    } else if (v.is<glm::vec4>()) {
        for (int i = 0; i < 4; ++i) out.push_back(v.as<glm::vec4>()[i]);
    } else if (const ValueList* l = v.list()) {
        for (const auto& x : *l) {
            double d;
            if (x.is<bool>() || !x.number(d)) return false;
            out.push_back(d);
        }
        return !out.empty();
    } else {
        return false;
    }
    return true;
}

// Treats three things as the same "none": a null value, an object id that no longer leads to a
// live object, and an asset reference without an asset. With no current engine no id can be looked
// up, so object ids count as none too.
bool isNone(const Value& v) {
    if (v.isNull()) return true;
    if (v.is<ObjectId>()) {
        Engine* e = Engine::current();
        return !e || !e->get(v.as<ObjectId>());
    }
    if (v.is<AssetRef>()) return v.as<AssetRef>().asset == nullptr;
    return false;
}

bool applyOp(int cmp, CompareOp op) {  // cmp: -1 less, 0 equal, 1 greater
    switch (op) {
        case CompareOp::Eq: return cmp == 0;
        case CompareOp::Ne: return cmp != 0;
        case CompareOp::Lt: return cmp < 0;
        case CompareOp::Le: return cmp <= 0;
        case CompareOp::Gt: return cmp > 0;
        case CompareOp::Ge: return cmp >= 0;
    }
    return false;
}

// For values that have no order. The four ordering operators give false even when both sides are
// equal, so comparing none <= none is false while none == none is true.
bool equalityOnly(bool equal, CompareOp op) {
    if (op == CompareOp::Eq) return equal;
    if (op == CompareOp::Ne) return !equal;
    return false;
}

}  // namespace

// The result is used in this code mostly as a yes or no test: a null pointer means that the name
// is not a registered type, and the address or kind name is then read another way.
const TypeInfo* scenarioType(const std::string& name) { return TypeRegistry::instance().find(name); }

// Recurses through records and lists, so nested values print in full. An empty object id prints as
// plain none, while an id whose object is gone says so, which helps tell a field that was not set
// from one that went stale.
std::string formatScenarioValue(const Value& v) {
    if (v.isNull()) return "none";
    if (v.is<bool>()) return v.as<bool>() ? "true" : "false";
    if (v.is<int>()) return std::to_string(v.as<int>());
    if (v.is<float>()) return formatFloat(v.as<float>());
    if (v.is<std::string>()) return quoteText(v.as<std::string>());
    std::vector<double> fs;
    // The vector types are tested first because floatsOf would accept a list of numbers as well.
    // Lists are left to the branch further down, which formats items by their own type, so whole
    // numbers in them stay whole numbers.
    if ((v.is<glm::vec2>() || v.is<glm::vec3>() || v.is<glm::vec4>()) && floatsOf(v, fs)) {
        std::string s = "[";
        for (size_t i = 0; i < fs.size(); ++i) s += (i ? ", " : "") + formatFloat(static_cast<float>(fs[i]));
        return s + "]";
    }
    if (v.is<ObjectId>()) {
        ObjectId id = v.as<ObjectId>();
        if (id.isNull()) return "none";
        Engine* e = Engine::current();
        GameObject* o = e ? e->get(id) : nullptr;
        return o ? o->path() : "none (a destroyed object)";
    }
    if (v.is<AssetRef>()) {
        const AssetRef& a = v.as<AssetRef>();
        return a.asset ? quoteText(a.asset->name) : "none";
    }
    if (v.is<RecordRef>()) {
        const RecordRef& r = v.as<RecordRef>();
        if (!r.info || !r.ptr) return "{}";
        std::string s = "{";
        // Fields are read through the record pointer at the time of printing, so the record's
        // owner must still be alive.
        for (size_t i = 0; i < r.info->fields.size(); ++i) {
            const FieldInfo& f = r.info->fields[i];
            s += (i ? ", " : "") + f.name + ": " + formatScenarioValue(f.get(r.ptr));
        }
        return s + "}";
    }
    if (const ValueList* l = v.list()) {
        std::string s = "[";
        for (size_t i = 0; i < l->size(); ++i) s += (i ? ", " : "") + formatScenarioValue((*l)[i]);
        return s + "]";
    }
    return "?";
}

// Tries the pairings from most to least specific, and the order matters: none is settled first, so
// the later branches can rely on live objects and assets that are present. A pairing that matches
// no branch counts as unequal, which makes != true and the other operators false.
bool compareScenarioValues(const Value& a, CompareOp op, const Value& b) {
    bool noneA = isNone(a), noneB = isNone(b);
    // One none against a real value is unequal, and two nones are equal whatever their types, so
    // an empty object field equals an empty asset field.
    if (noneA || noneB) return equalityOnly(noneA && noneB, op);
    double x, y;
    if (a.number(x) && b.number(y)) {
        // The tolerance is applied before ordering, so values that are nearly equal are not less
        // or greater. Comparing 1.00005 with 1.0 differs by 0.00005, which makes <= and >= true
        // and < and > false.
        if (std::fabs(x - y) <= kTolerance) return applyOp(0, op);
        return applyOp(x < y ? -1 : 1, op);
    }
    if (a.is<std::string>() && b.is<std::string>()) {
        // Text is ordered character by character and not by numeric meaning, so "10" comes before
        // "9".
        int c = a.as<std::string>().compare(b.as<std::string>());
        return applyOp(c < 0 ? -1 : c > 0 ? 1 : 0, op);
    }
    if (a.is<ObjectId>() || b.is<ObjectId>()) {
        if (a.is<ObjectId>() && b.is<ObjectId>()) return equalityOnly(a.as<ObjectId>() == b.as<ObjectId>(), op);
        // One side is an object and the other is not. Sorting them into obj and other lets the
        // test work with the text on either side of the operator.
        const Value& obj = a.is<ObjectId>() ? a : b;
        const Value& other = a.is<ObjectId>() ? b : a;
        if (!other.is<std::string>()) return equalityOnly(false, op);
        GameObject* o = Engine::current() ? Engine::current()->get(obj.as<ObjectId>()) : nullptr;
        const std::string& s = other.as<std::string>();
        // Text that begins with a slash is matched against the full path, and other text against
        // the object's own name, so "/Level/Gate" picks out one place in the tree while "Gate"
        // matches an object of that name anywhere.
        return equalityOnly(o && (s.rfind('/', 0) == 0 ? o->path() == s : o->name == s), op);
    }
    if (a.is<AssetRef>() || b.is<AssetRef>()) {
        if (a.is<AssetRef>() && b.is<AssetRef>()) return equalityOnly(a.as<AssetRef>().asset == b.as<AssetRef>().asset, op);
        const Value& asset = a.is<AssetRef>() ? a : b;
        const Value& other = a.is<AssetRef>() ? b : a;
        // The asset pointer can be dereferenced without a check because isNone has already turned
        // away references with no asset.
        return equalityOnly(other.is<std::string>() && asset.as<AssetRef>().asset->name == other.as<std::string>(), op);
    }
    std::vector<double> va, vb;
    // Lets a vector be compared with a list written in a script: a vec3 of 1, 2, 3 equals [1, 2,
    // 3] within the tolerance for each component. Different lengths are unequal, not an error.
    if (floatsOf(a, va) && floatsOf(b, vb)) {
        bool equal = va.size() == vb.size();
        for (size_t i = 0; equal && i < va.size(); ++i) equal = std::fabs(va[i] - vb[i]) <= kTolerance;
        return equalityOnly(equal, op);
    }
    const ValueList* la = a.list();
    const ValueList* lb = b.list();
    // Reached by lists that are empty or hold something other than plain numbers. Items are
    // compared by recursion, so the tolerance and the name matching for objects and assets work
    // inside lists as well. Two empty lists are equal.
    if (la && lb) {
        bool equal = la->size() == lb->size();
        for (size_t i = 0; equal && i < la->size(); ++i) equal = compareScenarioValues((*la)[i], CompareOp::Eq, (*lb)[i]);
        return equalityOnly(equal, op);
    }
    return equalityOnly(false, op);
}

ScenarioContext::ScenarioContext(Engine& engine, std::string file) : engine_(engine), file_(std::move(file)) {}

ScenarioContext::~ScenarioContext() = default;

// Advances one engine frame and succeeds even if game time stood still, since a pause or a zero
// time scale can be a normal part of a scenario. Failure comes when too many frames in a row pass
// without time moving.
bool ScenarioContext::runFrame(std::string& error) {
    constexpr int kMaxStalledFrames = 100000;
    engine_.runFrame();
    if (engine_.time() > lastTime_) {
        lastTime_ = engine_.time();
        stalledFrames_ = 0;
        return true;
    }
    // Counts consecutive stalled frames: the 99999th still succeeds and the 100000th fails. A
    // frame that moves time forward sets the count back to zero.
    if (++stalledFrames_ < kMaxStalledFrames) return true;
    // Starting again from zero gives a caller that carries on after the error a full allowance,
    // instead of failing again on the next stalled frame.
    stalledFrames_ = 0;
    error = "game time does not advance (time scale " + formatFloat(engine_.timeScale()) + ")";
    return false;
}

// Runs no frame if t has already been reached. The last frame may overshoot t, because time moves
// in whole frames. The stall limit in runFrame is what ends this loop when the clock is stopped.
bool ScenarioContext::runUntil(double t, std::string& error) {
    constexpr double kEpsilon = 1e-9;
    // The small margin keeps rounding from costing an extra frame: with t at 2.0 and the clock at
    // 1.9999999999, the sum passes 2.0 and the loop stops.
    while (engine_.time() + kEpsilon < t)
        if (!runFrame(error)) return false;
    return true;
}

void ScenarioContext::note(const std::string& text) {
    notes_.push_back(file_ + ":" + std::to_string(line_) + ": " + text);
}

GameObject* ScenarioContext::playerCar(std::string& error) {
    if (GameObject* car = findPlayerCar(engine_).get()) return car;
    error = "no player car: no Gamemanager or Gamemanager_2 with a car at playercars[MainMenu.CarNo], and no "
            "active object tagged Player";
    return nullptr;
}

namespace {
// The place keeps a raw pointer for immediate use and the object's id as its value, so reading the
// place gives something that can be compared, printed or assigned to an object field.
ScenarioPlace objectPlace(GameObject& o, const std::string& where) {
    ScenarioPlace p;
    p.kind = ScenarioPlace::Kind::Object;
    p.object = &o;
    p.value = Value(o.id());
    p.kindName = "object";
    p.where = where;
    return p;
}

// The value is the id taken from the component, and kindName is the component's type name. The
// object pointer is filled in too, so child steps and resolveObject work from a component as they
// do from its object.
ScenarioPlace componentPlace(Component& c, const std::string& where) {
    ScenarioPlace p;
    p.kind = ScenarioPlace::Kind::Component;
    p.component = &c;
    p.object = &c.gameObject();
    p.value = Value(c.objectId());
    p.kindName = c.type().name;
    p.where = where;
    return p;
}

// Reads the field at once and keeps self and the field description for a later write. The pointer
// self must be the address that the field's accessors expect, which is why callers get it from
// info.self or from a record's ptr and do not pass the component pointer directly.
ScenarioPlace fieldPlace(void* self, const FieldInfo& f, const std::string& where) {
    ScenarioPlace p;
    p.kind = ScenarioPlace::Kind::Field;
    p.self = self;
    p.field = &f;
    p.value = f.get(self);
    p.kindName = f.kind;
    p.where = where;
    return p;
}
}  // namespace

// An asset named by a bare word where no object has that name: `set Red.color [1, 0, 0, 1]`.
bool ScenarioContext::assetPlace(const std::string& name, ScenarioPlace& p) {
    // The order of this list settles name clashes: a material and a texture both named Red resolve
    // to the material. On failure p is left as it was.
    for (AssetKind k : {AssetKind::Material, AssetKind::Texture, AssetKind::Clip, AssetKind::Sprite, AssetKind::Prefab})
        if (Asset* a = engine_.assets().find(k, name)) {
            p = ScenarioPlace{};
            p.kind = ScenarioPlace::Kind::Asset;
            p.value = Value(AssetRef{k, a});
            p.kindName = assetKindName(k);
            p.where = name;
            return true;
        }
    return false;
}

// Finds the starting place and sets step to the first address step still to be applied, which is 0
// unless the base used one up itself. NotFound means that the thing is absent from the scene at
// present, while Error is kept for addresses that cannot work, such as an unknown component type.
ScenarioStatus ScenarioContext::base(const ScenarioAddress& a, size_t& step, ScenarioPlace& p, std::string& error) {
    using Base = ScenarioAddress::Base;
    step = 0;
    switch (a.base) {
        case Base::Car: {
            GameObject* car = playerCar(error);
            if (!car) return ScenarioStatus::NotFound;
            p = objectPlace(*car, "car");
            return ScenarioStatus::Ok;
        }
        case Base::Spawned: {
            auto it = spawned_.find(a.name);
            if (it == spawned_.end()) {
                error = "nothing was spawned as " + a.name;
                return ScenarioStatus::NotFound;
            }
            // The map holds ids and not pointers, so an object destroyed since it was spawned is
            // noticed here and reported as gone.
            GameObject* o = engine_.get(it->second);
            if (!o) {
                error = "the object spawned as " + a.name + " is gone";
                return ScenarioStatus::NotFound;
            }
            p = objectPlace(*o, "@" + a.name);
            return ScenarioStatus::Ok;
        }
        case Base::Path: {
            GameObject* o = engine_.findByPath(a.name);
            if (!o) {
                error = "no object at " + quoteText(a.name);
                return ScenarioStatus::NotFound;
            }
            p = objectPlace(*o, quoteText(a.name));
            return ScenarioStatus::Ok;
        }
        case Base::Root: {
            // Scene roots are searched before persistent ones, so a scene object wins when both
            // have the name.
            for (const auto* roots : {&engine_.sceneRoots(), &engine_.persistentRoots()})
                for (ObjectId id : *roots)
                    if (GameObject* o = engine_.get(id); o && o->name == a.name) {
                        p = objectPlace(*o, "/" + a.name);
                        return ScenarioStatus::Ok;
                    }
            error = "no root object named " + a.name;
            return ScenarioStatus::NotFound;
        }
        case Base::Word: {
            // A Word address must have at least one step, since front() on an empty list is
            // undefined. The pair is tried as a static first, then the word alone as a component
            // type, an object and finally an asset. Once the word is a known component type, an
            // empty scene ends the search with NotFound, and an object of the same name is not
            // considered.
            const std::string& member = a.steps.front().name;
            if (const StaticInfo* s = StaticRegistry::instance().find(a.name + "." + member)) {
                p = ScenarioPlace{};
                p.kind = ScenarioPlace::Kind::Static;
                p.stat = s;
                p.value = s->get();
                p.kindName = s->kind;
                p.where = s->name;
                // The static's name has already taken in the first member, so resolve must go on
                // from the second step. For Score.best[2], the base covers Score.best and the
                // index is the next step applied.
                step = 1;
                return ScenarioStatus::Ok;
            }
            if (scenarioType(a.name)) {
                auto comps = engine_.componentsOfType(a.name);
                if (comps.empty()) {
                    error = "no " + a.name + " in the scene";
                    return ScenarioStatus::NotFound;
                }
                p = componentPlace(*comps.front(), a.name);
                return ScenarioStatus::Ok;
            }
            if (GameObject* o = objectNamed(engine_, a.name)) {
                p = objectPlace(*o, a.name);
                return ScenarioStatus::Ok;
            }
            if (assetPlace(a.name, p)) return ScenarioStatus::Ok;
            error = "nothing named " + a.name + ": no static " + a.name + "." + member + ", no component type " +
                    a.name + ", no object or asset " + a.name;
            return ScenarioStatus::NotFound;
        }
        case Base::Name: {
            GameObject* o = objectNamed(engine_, a.name);
            if (!o) {
                // A bare name may stand for an asset, but once steps follow, this form requires an
                // object.
                if (a.steps.empty() && assetPlace(a.name, p)) return ScenarioStatus::Ok;
                error = "no object named " + a.name;
                return ScenarioStatus::NotFound;
            }
            p = objectPlace(*o, a.name);
            return ScenarioStatus::Ok;
        }
        case Base::Component: {
            if (!scenarioType(a.name)) {
                error = "unknown component type " + a.name;
                return ScenarioStatus::Error;
            }
            auto comps = engine_.componentsOfType(a.name);
            // Instances count from 0, so with 2 components the valid numbers are 0 and 1, and
            // asking for 2 gives NotFound.
            if (a.instance < 0 || a.instance >= static_cast<int>(comps.size())) {
                error = "no " + a.name + "#" + std::to_string(a.instance) + ": there " +
                        (comps.size() == 1 ? "is 1 " : "are " + std::to_string(comps.size()) + " ") + a.name +
                        " (counted from 0)";
                return ScenarioStatus::NotFound;
            }
            p = componentPlace(*comps[static_cast<size_t>(a.instance)], a.name + "#" + std::to_string(a.instance));
            return ScenarioStatus::Ok;
        }
    }
    error = "bad address";
    return ScenarioStatus::Error;
}

// Replaces p with the place one step further in, and leaves p alone on failure. What a member
// means depends on what p holds, so the tests run from the most specific place to the most
// general.
ScenarioStatus ScenarioContext::apply(const AddressStep& s, ScenarioPlace& p, std::string& error) {
    switch (s.kind) {
        case AddressStep::Kind::Member: {
            std::string where = p.where + "." + s.name;
            // A component place is handled before the value is looked at, so the member is sought
            // on this one component and not on its object's other components.
            if (p.kind == ScenarioPlace::Kind::Component) {
                const TypeInfo& info = p.component->type();
                const FieldInfo* f = info.field(s.name);
                if (!f) {
                    error = info.name + " has no field " + s.name;
                    return ScenarioStatus::Error;
                }
                p = fieldPlace(info.self(p.component), *f, where);
                return ScenarioStatus::Ok;
            }
            if (p.value.is<RecordRef>()) {
                // The new place points straight into the record, so assigning to it writes to the
                // record's own memory without going back through the place that led here.
                RecordRef r = p.value.as<RecordRef>();
                const FieldInfo* f = r.info ? r.info->field(s.name) : nullptr;
                if (!f) {
                    error = p.where + " (a " + (r.info ? r.info->name : std::string("record")) + ") has no field " + s.name;
                    return ScenarioStatus::Error;
                }
                p = fieldPlace(r.ptr, *f, where);
                return ScenarioStatus::Ok;
            }
            if (p.value.is<AssetRef>()) {
                AssetRef a = p.value.as<AssetRef>();
                if (!a.asset) {
                    error = p.where + " is empty";
                    return ScenarioStatus::NotFound;
                }
                ScenarioPlace q;
                q.kind = ScenarioPlace::Kind::AssetProperty;
                q.asset = a.asset;
                q.property = s.name;
                q.where = where;
                if (auto* m = dynamic_cast<Material*>(a.asset)) {
                    if (s.name == "color") {
                        q.value = Value(m->color);
                        q.kindName = "colour";
                    } else if (s.name == "mainTexture") {
                        q.value = Value(AssetRef{AssetKind::Texture, m->mainTexture});
                        q.kindName = "texture";
                    } else if (s.name == "textureOffset") {
                        q.value = Value(m->textureOffset);
                        q.kindName = "vector2";
                    }
                } else if (auto* c = dynamic_cast<AudioClip*>(a.asset)) {
                    if (s.name == "length") {
                        q.value = Value(c->length);
                        q.kindName = "float";
                    }
                } else if (s.name == "name") {
                    q.value = Value(a.asset->name);
                    q.kindName = "text";
                }
                // An empty kindName is the sign that none of the branches above recognised the
                // property. A new property must therefore set kindName as well as value, and needs
                // a matching branch in assign if it is to be writable.
                if (q.kindName.empty()) {
                    error = p.where + " (a " + assetKindName(a.kind) + ") has no property " + s.name;
                    return ScenarioStatus::Error;
                }
                p = std::move(q);
                return ScenarioStatus::Ok;
            }
            if (p.kind == ScenarioPlace::Kind::Object || p.value.is<ObjectId>()) {
                GameObject* o = objectOfPlace(engine_, p);
                if (!o) {
                    error = p.where + (p.value.as<ObjectId>().isNull() ? " is empty" : " refers to a destroyed object");
                    return ScenarioStatus::NotFound;
                }
                // A component type name takes precedence over a field of the same name.
                if (scenarioType(s.name)) {
                    Component* c = o->getComponent(s.name);
                    if (!c) {
                        error = "no " + s.name + " on " + o->path();
                        return ScenarioStatus::NotFound;
                    }
                    p = componentPlace(*c, where);
                    return ScenarioStatus::Ok;
                }
                // Shorthand that lets a script leave out the component. If several components have
                // a field of this name, the first in the object's component order is used, and
                // naming the component in the address picks another.
                for (const auto& c : o->components())
                    if (const FieldInfo* f = c->type().field(s.name)) {
                        p = fieldPlace(c->type().self(c.get()), *f, where);
                        return ScenarioStatus::Ok;
                    }
                error = o->path() + " has no component or field named " + s.name;
                return ScenarioStatus::Error;
            }
            error = p.where + " has no member " + s.name + " (it holds " + valueKindName(p.value) + ")";
            return ScenarioStatus::Error;
        }
        case AddressStep::Kind::Index: {
            const ValueList* l = p.value.list();
            if (!l) {
                error = p.where + " is not a list (it holds " + valueKindName(p.value) + ")";
                return ScenarioStatus::Error;
            }
            if (s.index >= static_cast<int>(l->size())) {
                error = p.where + "[" + std::to_string(s.index) + "]: the list has " + std::to_string(l->size()) +
                        " items";
                return ScenarioStatus::NotFound;
            }
            ScenarioPlace q;
            q.kind = ScenarioPlace::Kind::Item;
            q.value = (*l)[static_cast<size_t>(s.index)];
            q.index = s.index;
            q.kindName = elementKind(p.kindName);
            q.where = p.where + "[" + std::to_string(s.index) + "]";
            // The item, its kind and its text must be taken from p before this move, because l
            // points into p's value. The parent is kept since an item has no storage of its own to
            // write to: assign rebuilds the list and hands it to the parent.
            q.parent = std::make_shared<ScenarioPlace>(std::move(p));
            p = std::move(q);
            return ScenarioStatus::Ok;
        }
        case AddressStep::Kind::Child:
        case AddressStep::Kind::ChildName: {
            GameObject* o = objectOfPlace(engine_, p);
            if (!o) {
                if (p.value.is<ObjectId>()) {
                    error = p.where + " is empty";
                    return ScenarioStatus::NotFound;
                }
                error = p.where + " is not an object (it holds " + valueKindName(p.value) + ")";
                return ScenarioStatus::Error;
            }
            GameObject* child = nullptr;
            std::string where;
            if (s.kind == AddressStep::Kind::Child) {
                where = p.where + "/" + std::to_string(s.index);
                // The child stays null both when the index is past the end and when the id no
                // longer leads to an object, so one message covers the two cases.
                if (s.index < o->childCount()) child = engine_.get(o->children()[static_cast<size_t>(s.index)]);
                if (!child) {
                    error = o->path() + " has no child " + std::to_string(s.index) + " (it has " +
                            std::to_string(o->childCount()) + ")";
                    return ScenarioStatus::NotFound;
                }
            } else {
                where = p.where + "/" + s.name;
                // Looks at direct children only. When siblings share the name, the first in child
                // order is taken, and the others can be reached by index.
                for (ObjectId c : o->children())
                    if (GameObject* g = engine_.get(c); g && g->name == s.name) {
                        child = g;
                        break;
                    }
                if (!child) {
                    error = o->path() + " has no child named " + s.name;
                    return ScenarioStatus::NotFound;
                }
            }
            p = objectPlace(*child, where);
            return ScenarioStatus::Ok;
        }
    }
    error = "bad address step";
    return ScenarioStatus::Error;
}

// Writes out only after the last step succeeds, so a failed call leaves the caller's place
// unchanged.
ScenarioStatus ScenarioContext::resolve(const ScenarioAddress& a, ScenarioPlace& out, std::string& error) {
    size_t step = 0;
    ScenarioPlace p;
    ScenarioStatus st = base(a, step, p, error);
    if (st != ScenarioStatus::Ok) return st;
    for (; step < a.steps.size(); ++step) {
        st = apply(a.steps[step], p, error);
        if (st != ScenarioStatus::Ok) return st;
    }
    // During the walk, where grows step by step so that an error can name the exact part that
    // failed. From here on, messages quote the address as the scenario wrote it.
    p.where = a.text;
    out = std::move(p);
    return ScenarioStatus::Ok;
}

// Accepts an address that ends at an object, at a component, which gives its owner, or at a field
// holding a live object id. An empty or stale reference is NotFound, while a value of another type
// is an Error.
ScenarioStatus ScenarioContext::resolveObject(const ScenarioAddress& a, GameObject*& out, std::string& error) {
    ScenarioPlace p;
    ScenarioStatus st = resolve(a, p, error);
    if (st != ScenarioStatus::Ok) return st;
    out = objectOfPlace(engine_, p);
    if (out) return ScenarioStatus::Ok;
    if (p.value.is<ObjectId>()) {
        error = a.text + (p.value.as<ObjectId>().isNull() ? " is empty" : " refers to a destroyed object");
        return ScenarioStatus::NotFound;
    }
    error = a.text + " is not an object (it holds " + valueKindName(p.value) + ")";
    return ScenarioStatus::Error;
}

// Evaluates an operand with no expected type, so text stays text. Lists are evaluated item by
// item, the first failure ends the whole list, and out is written only on success.
ScenarioStatus ScenarioContext::value(const ScenarioOperand& o, Value& out, std::string& error) {
    switch (o.kind) {
        case ScenarioOperand::Kind::Literal:
            out = o.literal;
            return ScenarioStatus::Ok;
        case ScenarioOperand::Kind::List: {
            ValueList items;
            for (const auto& item : o.items) {
                Value v;
                ScenarioStatus st = value(item, v, error);
                if (st != ScenarioStatus::Ok) return st;
                items.push_back(std::move(v));
            }
            out = Value(std::move(items));
            return ScenarioStatus::Ok;
        }
        case ScenarioOperand::Kind::Address: {
            ScenarioPlace p;
            ScenarioStatus st = resolve(o.address, p, error);
            if (st == ScenarioStatus::Ok) out = p.value;
            return st;
        }
    }
    return ScenarioStatus::Error;
}

// Evaluates an operand for a destination of a known kind. The kind is needed before resolving,
// because a bare name has a different meaning when an asset is expected.
ScenarioStatus ScenarioContext::valueFor(const ScenarioOperand& o, const std::string& kindName, Value& out,
                                         std::string& error) {
    AssetKind ak;
    // A single bare word going to an asset field is looked up only among assets of that kind, so
    // an object with the same name cannot get in the way. A longer address such as car.icon fails
    // this test and is resolved normally below.
    if (o.kind == ScenarioOperand::Kind::Address && o.address.base == ScenarioAddress::Base::Name &&
        o.address.steps.empty() && assetKindByName(kindName, ak)) {
        Asset* a = engine_.assets().find(ak, o.address.name);
        if (!a) {
            error = std::string("no ") + assetKindName(ak) + " named " + o.address.name;
            return ScenarioStatus::Error;
        }
        out = Value(AssetRef{ak, a});
        return ScenarioStatus::Ok;
    }
    if (o.kind == ScenarioOperand::Kind::List) {
        // The element kind is passed down so that bare names work inside lists too: [Red, Blue]
        // for a "list of material" looks up two materials.
        std::string item = elementKind(kindName);
        ValueList items;
        for (const auto& i : o.items) {
            Value v;
            ScenarioStatus st = valueFor(i, item, v, error);
            if (st != ScenarioStatus::Ok) return st;
            items.push_back(std::move(v));
        }
        out = Value(std::move(items));
        return ScenarioStatus::Ok;
    }
    Value v;
    ScenarioStatus st = value(o, v, error);
    if (st != ScenarioStatus::Ok) return st;
    return coerce(kindName, v, out, error) ? ScenarioStatus::Ok : ScenarioStatus::Error;
}

// Converts text to a reference where the kind calls for one. Values that are not text pass through
// unchanged, so success does not prove that the type fits, and the field's or static's own setter
// still has to accept the value.
bool ScenarioContext::coerce(const std::string& kindName, const Value& in, Value& out, std::string& error) {
    if (const ValueList* l = in.list(); l && kindName.rfind("list of ", 0) == 0) {
        std::string item = elementKind(kindName);
        ValueList items;
        for (const auto& x : *l) {
            Value v;
            if (!coerce(item, x, v, error)) return false;
            items.push_back(std::move(v));
        }
        out = Value(std::move(items));
        return true;
    }
    out = in;
    if (!in.is<std::string>()) return true;
    const std::string& s = in.as<std::string>();
    AssetKind ak;
    if (assetKindByName(kindName, ak)) {
        Asset* a = engine_.assets().find(ak, s);
        if (!a) {
            error = std::string("no ") + assetKindName(ak) + " named " + quoteText(s);
            return false;
        }
        out = Value(AssetRef{ak, a});
        return true;
    }
    // A component type as the kind is treated like "object": the text finds a game object and its
    // id is the result, without checking here that the object has such a component. Text with a
    // leading slash is a path, and other text is a name.
    if (kindName == "object" || scenarioType(kindName)) {
        GameObject* o = s.rfind('/', 0) == 0 ? engine_.findByPath(s) : objectNamed(engine_, s);
        if (!o) {
            error = "no object " + quoteText(s);
            return false;
        }
        out = Value(o->id());
    }
    return true;
}

// Writes v through the place. Messages from setters arrive in err without context and get the
// address put in front, while coerce writes its complete message directly to error.
bool ScenarioContext::assign(const ScenarioPlace& p, const Value& v, std::string& error) {
    std::string err;
    Value c;
    switch (p.kind) {
        case ScenarioPlace::Kind::Object:
        case ScenarioPlace::Kind::Component:
        case ScenarioPlace::Kind::Asset:
            error = "cannot set " + p.where + ": name one of its fields";
            return false;
        case ScenarioPlace::Kind::Field:
            if (!coerce(p.kindName, v, c, error)) return false;
            if (!p.field->set(p.self, c, err)) {
                error = p.where + ": " + err;
                return false;
            }
            return true;
        case ScenarioPlace::Kind::Static:
            if (!coerce(p.kindName, v, c, error)) return false;
            if (!p.stat->set(c, err)) {
                error = p.where + ": " + err;
                return false;
            }
            return true;
        case ScenarioPlace::Kind::Item: {
            // The list comes from the parent place as it was read during resolving, so the write
            // puts back the other items as they were then. Resolve again before assigning if the
            // list may have changed in between.
            const ValueList* l = p.parent->value.list();
            if (!l || p.index < 0 || p.index >= static_cast<int>(l->size())) {
                error = p.where + ": the list changed";
                return false;
            }
            if (!coerce(p.kindName, v, c, error)) return false;
            ValueList items = *l;
            items[static_cast<size_t>(p.index)] = c;
            // Setting item 1 of [5, 6, 7] to 9 builds [5, 9, 7] and assigns the whole list to the
            // parent. If the parent is itself an item of an outer list, the recursion repeats this
            // until it reaches a field or static that can store the result.
            return assign(*p.parent, Value(std::move(items)), error);
        }
        case ScenarioPlace::Kind::AssetProperty: {
            if (auto* m = dynamic_cast<Material*>(p.asset)) {
                if (p.property == "color") {
                    // Writes into the material asset itself, so the change shows wherever that
                    // material is used and not just on one object.
                    if (detail::vecFromValue<4>(v, &m->color[0], err)) return true;
                } else if (p.property == "textureOffset") {
                    if (detail::vecFromValue<2>(v, &m->textureOffset[0], err)) return true;
                } else if (p.property == "mainTexture") {
                    if (!coerce("texture", v, c, error)) return false;
                    // Assigning none clears the texture.
                    if (c.isNull()) {
                        m->mainTexture = nullptr;
                        return true;
                    }
                    // The kind is checked before the static_cast, since the cast itself would not
                    // notice a sprite or material passed as a texture.
                    if (c.is<AssetRef>() && c.as<AssetRef>().kind == AssetKind::Texture) {
                        m->mainTexture = static_cast<Texture*>(c.as<AssetRef>().asset);
                        return true;
                    }
                    err = "expected a texture";
                }
            } else if (auto* clip = dynamic_cast<AudioClip*>(p.asset); clip && p.property == "length") {
                double d;
                // Bools are refused explicitly so that true cannot pass as a length of 1, and zero
                // or negative lengths are rejected.
                if (!v.is<bool>() && v.number(d) && d > 0) {
                    clip->length = static_cast<float>(d);
                    return true;
                }
                err = "expected a positive number";
            } else {
                // Covers properties that can be read but not written, such as the name of an
                // asset.
                err = "cannot be set";
            }
            error = p.where + ": " + err;
            return false;
        }
    }
    error = "cannot set " + p.where;
    return false;
}

}  // namespace stopline
