#pragma once
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/assets.h"
#include "platform/core/object_id.h"

namespace stopline {

struct RecordInfo;

// A plain record field of a component (a struct with registered fields), reached by `.SUB` in addresses.
struct RecordRef {
    const RecordInfo* info = nullptr;
    void* ptr = nullptr;
    bool operator==(const RecordRef&) const = default;
};

struct AssetRef {
    AssetKind kind = AssetKind::Material;
    Asset* asset = nullptr;
    bool operator==(const AssetRef&) const = default;
};

struct Value;
using ValueList = std::vector<Value>;

// A dynamically typed field value, for scenarios, the trace and generic tools.
struct Value {
    using Storage = std::variant<std::monostate, bool, int, float, std::string, glm::vec2, glm::vec3, glm::vec4,
                                 ObjectId, AssetRef, RecordRef, std::shared_ptr<ValueList>>;
    Storage v;

    Value() = default;
    Value(bool b) : v(b) {}
    Value(int i) : v(i) {}
    Value(float f) : v(f) {}
    Value(double d) : v(static_cast<float>(d)) {}
    Value(const char* s) : v(std::string(s)) {}
    Value(std::string s) : v(std::move(s)) {}
    Value(glm::vec2 x) : v(x) {}
    Value(glm::vec3 x) : v(x) {}
    Value(glm::vec4 x) : v(x) {}
    Value(ObjectId x) : v(x) {}
    Value(AssetRef x) : v(x) {}
    Value(RecordRef x) : v(x) {}
    Value(ValueList l) : v(std::make_shared<ValueList>(std::move(l))) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v); }
    template <class T>
    bool is() const { return std::holds_alternative<T>(v); }
    template <class T>
    const T& as() const { return std::get<T>(v); }
    const ValueList* list() const {
        auto p = std::get_if<std::shared_ptr<ValueList>>(&v);
        return p ? p->get() : nullptr;
    }
    // Numbers read as double whatever their stored kind (bool, int, float); false when not a number.
    bool number(double& out) const;
};

}  // namespace stopline
