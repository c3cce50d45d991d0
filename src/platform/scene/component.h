#pragma once
#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <type_traits>

#include "platform/core/object_id.h"
#include "platform/core/sequence.h"
#include "platform/scene/object_arena.h"
#include "platform/scene/type_registry.h"

namespace stopline {

class GameObject;
class ObjectRef;

// Game code is components attached to scene objects. Every hook is optional.
class Component {
public:
    virtual ~Component() = default;
    // A component an engine made lives in that engine's arena; one made with `new` on the heap.
    // Deleting either gives its memory back where it came from.
    void operator delete(Component* c, std::destroying_delete_t);

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onTriggerEnter(GameObject&) {}
    virtual void onTriggerStay(GameObject&) {}
    virtual void onTriggerExit(GameObject&) {}
    virtual void onCollisionEnter(GameObject&) {}
    virtual void onApplicationPause(bool) {}
    // Called once when the component is destroyed (with its object or its scene).
    virtual void onDestroy() {}

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Active in the hierarchy and enabled.
    bool isActiveAndEnabled() const;
    // Its object (or scene) is being destroyed: its hooks no longer run.
    bool isDestroyed() const { return destroyed_; }

    // For loaders, before the object joins the world.
    void initEnabled(bool on) { if (!awoken_) enabled_ = on; }

    GameObject& gameObject() const;
    ObjectId objectId() const { return object_; }
    ObjectRef object() const;
    const TypeInfo& type() const { return *type_; }
    const TypeInfo* typeInfo() const { return type_; }  // nullptr for one made outside an engine

    // Timed sequences, by registered name or by reference.
    void startSequence(const std::string& name);
    void startSequence(const std::string& name, Sequence seq);
    void stopSequence(const std::string& name);
    void stopAllSequences();
    int runningSequences(const std::string& name) const;

    // Delayed calls to registered targets.
    void invoke(const std::string& name, double seconds);
    void invokeRepeating(const std::string& name, double first, double period);
    void cancelInvoke(const std::string& name = "");
    bool isInvoking(const std::string& name = "") const;

private:
    friend class Engine;
    ObjectId object_;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledNotified_ = false;  // onEnable ran and onDisable has not since
    bool destroyed_ = false;
    // In the engine's lists of those that may be on for update / lateUpdate, and to leave them.
    bool listed_[2] = {false, false};
    bool unlist_[2] = {false, false};
    uint64_t creationOrder_ = 0;
    ObjectArena* arena_ = nullptr;  // where its memory came from (nullptr: the heap)
    uint32_t pieceBytes_ = 0;
};

// Type ids below this are answered from a table per looked-up class; others (or none) by dynamic_cast.
inline constexpr uint32_t kTypeIdTableSize = 512;
uint32_t nextComponentTypeId();

template <class T>
void registerComponentType(const char* name, void (*describe)(TypeBuilder<T>&), bool engineType) {
    static_assert(std::is_base_of_v<Component, T>);
    static_assert(alignof(T) <= ObjectArena::kAlign, "components are kept in arenas aligned to 16 bytes");
    TypeInfo& info = TypeRegistry::instance().add(name);
    info.name = name;
    info.engineType = engineType;
    info.id = nextComponentTypeId();
    info.create = [] { return std::unique_ptr<Component>(new T()); };
    info.size = sizeof(T);
    info.construct = [](void* memory) -> Component* { return new (memory) T(); };
    info.self = [](Component* c) -> void* { return static_cast<T*>(c); };
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) info.hooks |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) info.hooks |= kHookLateUpdate;
    TypeBuilder<T> b(info);
    describe(b);
}

// Whether a component of a registered type is a T (the class or one derived from it). Every component
// of one registered type has the same class, so the answer is worked out once per type id (by a
// dynamic_cast on the first one met) and kept in a table; engines on several threads may fill it at
// once, and they write the same answer.
template <class T>
struct TypeMatchTable {
    static inline std::atomic<uint8_t> known[kTypeIdTableSize];  // 0 not yet known, 1 is a T, 2 is not
};

template <class T>
T* componentAs(Component* c) {
    if constexpr (std::is_same_v<std::remove_const_t<T>, Component>) {
        return c;
    } else if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);
    } else {
        if (!c) return nullptr;
        const TypeInfo* info = c->typeInfo();
        const uint32_t id = info ? info->id : 0;
        if (id == 0 || id >= kTypeIdTableSize) return dynamic_cast<T*>(c);
        std::atomic<uint8_t>& slot = TypeMatchTable<std::remove_const_t<T>>::known[id];
        uint8_t k = slot.load(std::memory_order_relaxed);
        if (k == 0) {
            k = dynamic_cast<T*>(c) ? 1 : 2;
            slot.store(k, std::memory_order_relaxed);
        }
        return k == 1 ? static_cast<T*>(c) : nullptr;
    }
}

template <class T>
const TypeInfo* typeInfoOf() {
    static const TypeInfo* info = TypeRegistry::instance().find(T::kTypeName);
    return info;
}

}  // namespace stopline

// Registers a component type under its data name (see STOPLINE_TYPE_NAME). Follow it with the body of the registration list:
//   STOPLINE_COMPONENT(Gamemanager) { t.field("Coins", &Gamemanager::coinLabel); t.op("Skip", &Gamemanager::Skip); }
#define STOPLINE_REGISTER_TYPE(T, NAME, ENGINE)                                                          \
    static void stoplineDescribe_##T(::stopline::TypeBuilder<T>& t);                                       \
    [[maybe_unused]] static const bool stoplineRegistered_##T =                                           \
        (::stopline::registerComponentType<T>(NAME, &stoplineDescribe_##T, ENGINE), true);                \
    static void stoplineDescribe_##T([[maybe_unused]] ::stopline::TypeBuilder<T>& t)

// The type is registered under its data name: the class name, or the name STOPLINE_DATA_NAME gives.
#define STOPLINE_COMPONENT(T) STOPLINE_REGISTER_TYPE(T, T::kTypeName, false)
#define STOPLINE_ENGINE_COMPONENT(T) STOPLINE_REGISTER_TYPE(T, T::kTypeName, true)

// Declares the name a component type is registered under (its data name), for lookups by type:
// the class name itself, or, where the scene data spells the type differently, the data's spelling.
#define STOPLINE_TYPE_NAME(T) static constexpr const char* kTypeName = #T
#define STOPLINE_DATA_NAME(NAME) static constexpr const char* kTypeName = NAME
