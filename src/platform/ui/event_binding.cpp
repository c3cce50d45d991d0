#include "platform/ui/event_binding.h"

#include "platform/scene/engine.h"

namespace stopline {

void EventBinding::fire(const Value& eventValue) const {
    GameObject* o = target.get();
    if (!o) {
        reportSceneFault("event " + component + "." + operation + " aims at a missing object");
        return;
    }
    Component* c = o->getComponent(component);
    if (!c) {
        reportSceneFault("event " + component + "." + operation + ": no " + component + " on " + o->path());
        return;
    }
    const OperationInfo* op = c->type().operation(operation);
    if (!op) return;  // checked at load
    // With arg 3 and an event value of 0.5, the operation gets 0.5 if useEventValue is set and 3
    // otherwise.
    op->call(c, useEventValue ? eventValue : arg);
}

void fireAll(const EventList& events, const Value& eventValue) {
    // A handler may load a scene or destroy the sender: work on a copy.
    EventList copy = events;
    for (const auto& e : copy) e.fire(eventValue);
}

// Fills out as it goes, so after a false return it may hold a target and names without a valid
// argument; use it only on true.
bool FieldTraits<EventBinding>::fromJson(const nlohmann::json& j, LoadContext& ctx, EventBinding& out,
                                         std::string& err) {
    if (!j.is_object()) {
        err = "expected an event {\"target\", \"component\", \"op\", \"arg\"}, found " + std::string(j.type_name());
        return false;
    }
    // Unknown keys are refused so that a misspelling such as "args" stops the load instead of
    // being ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k != "target" && k != "component" && k != "op" && k != "arg" && k != "value") {
            err = "unknown key " + k + " in an event";
            return false;
        }
    }
    // The contains() tests must come first: indexing a const json object with an absent key is
    // undefined.
    if (!j.contains("target") || !j.contains("component") || !j.contains("op") || !j["component"].is_string() ||
        !j["op"].is_string()) {
        err = "an event needs \"target\", \"component\" and \"op\"";
        return false;
    }
    if (!FieldTraits<ObjectRef>::fromJson(j["target"], ctx, out.target, err)) return false;
    out.component = j["component"].get<std::string>();
    out.operation = j["op"].get<std::string>();
    const TypeInfo* type = TypeRegistry::instance().find(out.component);
    if (!type) {
        err = "event names an unknown component type " + out.component;
        return false;
    }
    const OperationInfo* op = type->operation(out.operation);
    if (!op) {
        err = "event names an unknown operation " + out.component + "." + out.operation;
        return false;
    }
    // Only a literal true turns this on.
    out.useEventValue = j.contains("value") && j["value"].is_boolean() && j["value"].get<bool>();
    // The operation's declared kind decides what is accepted: 3 suits both Int and Float, 3.5 only
    // Float, and "3" neither. An argument given beside "value": true is still checked, though
    // fire() then passes the event's value.
    if (j.contains("arg")) {
        const auto& a = j["arg"];
        switch (op->arg) {
            case ArgKind::None:
                err = out.operation + " takes no argument";
                return false;
            case ArgKind::Int:
                if (!a.is_number_integer()) {
                    err = out.operation + " takes a whole number";
                    return false;
                }
                out.arg = Value(a.get<int>());
                break;
            case ArgKind::Float:
                if (!a.is_number()) {
                    err = out.operation + " takes a number";
                    return false;
                }
                out.arg = Value(a.get<float>());
                break;
            case ArgKind::Bool:
                if (!a.is_boolean()) {
                    err = out.operation + " takes true or false";
                    return false;
                }
                out.arg = Value(a.get<bool>());
                break;
            case ArgKind::String:
                if (!a.is_string()) {
                    err = out.operation + " takes a text";
                    return false;
                }
                out.arg = Value(a.get<std::string>());
                break;
        }
    } else if (op->arg != ArgKind::None && !out.useEventValue) {
        // An argument may be left out only when the operation takes none or the event supplies its
        // own value.
        err = out.operation + " needs an \"arg\" (" + argKindName(op->arg) + ")";
        return false;
    }
    return true;
}

bool FieldTraits<EventBinding>::plan(const nlohmann::json& j, Planned& out) {
    // The target is planned separately, because the reader below runs with a context that knows no
    // objects.
    if (!j.is_object() || !j.contains("target") || !FieldTraits<ObjectRef>::plan(j["target"], out.target)) return false;
    // The reader's own checks, with any target taken for now.
    class AnyTarget : public LoadContext {
    public:
        bool resolveObject(const std::string&, ObjectId& id, std::string&) override {
            // An empty id is enough here, since bind() copies the planned event and then binds its
            // target anew.
            id = {};
            return true;
        }
        AssetStore& assets() override { return noEngineContext().assets(); }
    } anyTarget;
    std::string err;
    // The reason for a refusal stays in the local err; the caller learns only that planning
    // failed.
    return fromJson(j, anyTarget, out.event, err);
}

}  // namespace stopline
