#include "platform/scene/type_registry.h"

namespace stopline {

const char* argKindName(ArgKind k) {
    switch (k) {
        case ArgKind::None: return "none";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::String: return "text";
        case ArgKind::Bool: return "bool";
    }
    return "?";
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry r;
    return r;
}

TypeInfo& TypeRegistry::add(const std::string& name) {
    auto& slot = types_[name];
    if (!slot) slot = std::make_unique<TypeInfo>();
    return *slot;
}

const TypeInfo* TypeRegistry::find(const std::string& name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

StaticRegistry& StaticRegistry::instance() {
    static StaticRegistry r;
    return r;
}

const StaticInfo* StaticRegistry::find(const std::string& name) const {
    auto it = statics_.find(name);
    return it == statics_.end() ? nullptr : &it->second;
}

void StaticRegistry::resetAll() {
    for (auto& [name, s] : statics_) s.reset();
}

}  // namespace stopline
