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
    static Value toValue(const EventBinding& e) { return Value(e.component + "." + e.operation); }
    static bool fromValue(const Value&, EventBinding&, std::string& err) {
        err = "events are set in scene files";
        return false;
    }
};

}  // namespace stopline
