#pragma once
#include <string>
#include <vector>

#include "platform/scene/field_traits.h"

namespace stopline {

// A button, slider, pointer-trigger or input-field event: which component on which object, which
// operation, and an optional argument. Checked when the file loads.
struct EventBinding {
    ObjectRef target;
    std::string component;
    std::string operation;
    Value arg;
    bool useEventValue = false;  // sliders and input fields pass their own value instead of `arg`
    void fire(const Value& eventValue = {}) const;
};
using EventList = std::vector<EventBinding>;

void fireAll(const EventList& events, const Value& eventValue = {});

template <>
struct FieldTraits<EventBinding> {
    static const char* kind() { return "event"; }
    static bool fromJson(const nlohmann::json& j, LoadContext& ctx, EventBinding& out, std::string& err);
    // Everything but the target checked and read once; the target bound in each engine.
    struct Planned {
        EventBinding event;
        FieldTraits<ObjectRef>::Planned target;
    };
    static bool plan(const nlohmann::json& j, Planned& out);
    static bool bind(const Planned& p, LoadContext& ctx, EventBinding& out, std::string& err) {
        out = p.event;
        return FieldTraits<ObjectRef>::bind(p.target, ctx, out.target, err);
    }
    static Value toValue(const EventBinding& e) { return Value(e.component + "." + e.operation); }
    static bool fromValue(const Value&, EventBinding&, std::string& err) {
        err = "events are set in scene files";
        return false;
    }
};

}  // namespace stopline
