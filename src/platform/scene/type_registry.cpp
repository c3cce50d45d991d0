/*
 * Keeps the process-wide tables of component types and resettable statics, each found by its data
 * name, and supplies the context for values read without an engine.
 */
#include "platform/scene/type_registry.h"

#include <cstdlib>
#include <stdexcept>

namespace stopline {

LoadContext& noEngineContext() {
    // Only kinds that never ask for an object or an asset are read in it.
    class NoEngine : public LoadContext {
    public:
        bool resolveObject(const std::string&, ObjectId&, std::string& error) override {
            error = "no objects to refer to here";
            return false;
        }
        // A reference has to be returned and there is no store to give, so a kind marked
        // ReadsWithoutEngine must not ask for assets.
        AssetStore& assets() override { std::abort(); }
    };
    // One per thread, so threads that load at the same time share no context.
    static thread_local NoEngine context;
    return context;
}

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
    auto [it, added] = types_.try_emplace(name);
    if (!added)
        throw std::logic_error("component type " + name +
                               " is registered twice: two classes give the same data name, or one file is built twice");
    // try_emplace left a null pointer here; the new TypeInfo must replace it before the reference
    // is returned.
    it->second = std::make_unique<TypeInfo>();
    return *it->second;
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
    // For a thread_local static this resets the calling thread's copy alone.
    for (auto& [name, s] : statics_) s.reset();
}

}  // namespace stopline
