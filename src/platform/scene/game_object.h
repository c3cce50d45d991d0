#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/scene/component.h"
#include "platform/core/object_id.h"
#include "platform/scene/object_arena.h"
#include "platform/scene/object_slots.h"

namespace stopline {

class Engine;
class ObjectRef;

// A scene object: name, tag, own active flag, transform with ordered children, components.
class GameObject {
public:
    // The lists an object keeps live in its engine's arena (see ArenaAllocator).
    using ChildList = std::vector<ObjectId, ArenaAllocator<ObjectId>>;
    using ComponentList = std::vector<std::unique_ptr<Component>, ArenaAllocator<std::unique_ptr<Component>>>;

    GameObject() = default;
    // An object whose lists take their memory from `arena` (the engine's); it must outlive the object.
    explicit GameObject(ObjectArena* arena)
        : children_(ArenaAllocator<ObjectId>(arena)), components_(ArenaAllocator<std::unique_ptr<Component>>(arena)) {}

    std::string name;
    std::string tag = "Untagged";

    ObjectId id() const { return id_; }
    bool activeSelf() const { return active_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void show() { setActive(true); }
    void hide() { setActive(false); }
    void setActive(bool on);
    bool isPersistent() const { return scene_ < 0; }
    int scene() const { return scene_; }
    bool isDestroyed() const { return destroyPending_; }
    // Part of the world: false while its file is still being built, and for the stand-in.
    bool isLive() const { return live_; }

    // Transform. Local values are relative to the parent; world values go through the parents and are
    // kept between reads: a read of a pose nothing changed is a load.
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    glm::vec3 position() const { return world().position; }
    glm::quat rotation() const { return world().rotation; }
    glm::vec3 lossyScale() const { return world().scale; }
    // The three at once: the same values as the three calls give.
    struct WorldPose {
        glm::vec3 position;
        glm::quat rotation;
        glm::vec3 scale;
    };
    WorldPose worldPose() const {
        const WorldCache& w = world();
        return {w.position, w.rotation, w.scale};
    }
    // The writers come in two kinds. The set... ones are moves: the engine records the object in its
    // list of moved objects (which the physics step syncs from). The place... ones only change the
    // pose, recording nothing: for what builds or shows objects (scene files, drawing blends, the
    // interface) rather than moves them.
    void setPosition(const glm::vec3& world);
    void setRotation(const glm::quat& world);
    // setPosition then setRotation, the parent's pose looked up once.
    void setWorldPose(const glm::vec3& position, const glm::quat& rotation);
    void setLocalPosition(const glm::vec3& p);
    void setLocalRotation(const glm::quat& q);
    void setLocalScale(const glm::vec3& s);
    void placeLocalPosition(const glm::vec3& p);
    void placeLocalRotation(const glm::quat& q);
    void placeLocalScale(const glm::vec3& s);
    // Euler angles in degrees (x pitch, y yaw, z roll), applied in the order z, x, y.
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);
    glm::vec3 forward() const;
    glm::mat4 worldMatrix() const { return matrix(); }

    GameObject* parent() const { return parent_.isNull() ? nullptr : detail::currentObject(parent_); }
    ObjectRef parentRef() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    ObjectRef child(int index) const;
    const ChildList& children() const { return children_; }
    void setParent(GameObject* newParent, bool keepWorldPose = false);
    // Moves the object to place `index` among its siblings (clamped), which orders drawing and
    // hit tests of UI: the first is drawn first, under the others.
    void setSiblingIndex(int index);
    std::string path() const;  // "/Root/Child"
    ObjectRef find(const std::string& relativePath) const;  // "Child/Grandchild"
    // The one path walker: from here down `relativePath`, taking at each step the first child of that
    // name; nullptr when a step finds none.
    GameObject* walk(const Engine& engine, std::string_view relativePath) const;

    const ComponentList& components() const { return components_; }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (T* p = componentAs<T>(c.get())) return p;
        return nullptr;
    }
    template <class T>
    T* getComponentInChildren() const;
    Component* getComponent(const std::string& typeName) const;
    template <class T>
    T& addComponent() {
        return static_cast<T&>(addComponent(T::kTypeName));
    }
    Component& addComponent(const std::string& typeName);

    // For loaders, before the object joins the world: sets the own flag without any hook.
    void initActive(bool on) { if (!live_) active_ = on; }

    // A marker of transform changes, for physics and drawing to know what moved.
    uint64_t transformVersion() const { return transformVersion_; }
    // Changes whenever the world pose is worked out anew (this object's local values, its parent or a
    // parent's pose changed), never while it holds: what was made from the world pose at one stamp
    // still holds at the same stamp. Unique to each working out in this thread.
    uint64_t worldStamp() const { return world().stamp; }

private:
    friend class Engine;
    // A change of pose that is a move: marks it stale and records the move.
    void touchTransform();
    void recordMove();
    // This object's world pose, and its subtree's, must be worked out anew at their next read.
    void markPoseStale();
    // The world pose as last worked out. It holds until this object's local values or parent change or
    // an ancestor's pose does: every such change marks the object and its subtree stale (an object
    // already stale has a stale subtree), so a read needs no look at the parents.
    // The matrix is worked out only when first asked for after the pose (what moves and is never drawn
    // needs its position, turn and scale alone); it is made from the same values either way.
    struct WorldCache {
        glm::mat4 matrix{1};  // while matrixKnown
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1};
        glm::vec3 position{0};
        uint64_t stamp = 0;  // unique to each working out in this thread
        bool matrixKnown = true;
    };
    const WorldCache& world() const {
        if (!poseStale_) [[likely]]
            return world_;
        return workOutWorld();
    }
    const WorldCache& workOutWorld() const;
    const glm::mat4& matrix() const {
        const WorldCache& w = world();
        if (w.matrixKnown) [[likely]]
            return w.matrix;
        return workOutMatrix();
    }
    const glm::mat4& workOutMatrix() const;
    // The matrix's inverse, for children placed in world terms; worked out when first asked for.
    const glm::mat4& worldInverse() const;
    glm::vec3 localPosition_{0};
    glm::quat localRotation_{1, 0, 0, 0};
    glm::vec3 localScale_{1};
    mutable bool poseStale_ = true;
    mutable WorldCache world_;
    mutable uint64_t inverseStamp_ = 0;  // the stamp the inverse was worked out at
    mutable glm::mat4 inverse_{1};
    ObjectId id_;
    ObjectId parent_;
    ChildList children_;
    ComponentList components_;
    int scene_ = 0;  // -1: persistent
    bool active_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool live_ = false;  // part of the world (false while a file is being built, and for the dummy)
    uint64_t transformVersion_ = 0;
};

// The rotation of Euler angles in degrees (x pitch, y yaw, z roll), composed as eulerAngles() reads
// them: z first, then x, then y.
glm::quat quatFromEulerDegrees(const glm::vec3& degrees);

// A weak reference to a scene object, as held by component fields. Using an empty or stale reference
// is logged as a scene fault and acts on a harmless stand-in, never undefined behaviour.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(ObjectId id) : id_(id) {}
    ObjectRef(const GameObject* o);
    ObjectId id() const { return id_; }
    GameObject* get() const { return detail::currentObject(id_); }  // nullptr when empty or destroyed (not logged)
    bool valid() const { return get() != nullptr; }
    explicit operator bool() const { return valid(); }
    GameObject* operator->() const;  // logs and returns the stand-in when empty
    GameObject& operator*() const { return *operator->(); }
    bool operator==(const ObjectRef& o) const { return id_ == o.id_; }

    void show() const { operator->()->show(); }
    void hide() const { operator->()->hide(); }
    void setActive(bool on) const { operator->()->setActive(on); }
    ObjectRef child(int i) const { return operator->()->child(i); }
    template <class T>
    T* getComponent() const {
        GameObject* o = get();
        return o ? o->getComponent<T>() : nullptr;
    }

private:
    ObjectId id_;
};

// A weak reference to a component of a given type on an object.
template <class T>
class CompRef {
public:
    CompRef() = default;
    CompRef(ObjectRef o) : obj_(o) {}
    CompRef(const T* c);
    ObjectRef object() const { return obj_; }
    T* get() const { return obj_.getComponent<T>(); }
    bool valid() const { return get() != nullptr; }
    explicit operator bool() const { return valid(); }
    T* operator->() const;  // logs and returns a stand-in when empty
    T& operator*() const { return *operator->(); }
    bool operator==(const CompRef& o) const { return obj_ == o.obj_; }

private:
    ObjectRef obj_;
};

// A list binding whose out-of-range reads are scene faults, logged, never undefined behaviour.
template <class T>
class RefList {
public:
    std::vector<T> items;
    int size() const { return static_cast<int>(items.size()); }
    bool empty() const { return items.empty(); }
    const T& operator[](int i) const;
    T& operator[](int i);
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
    auto begin() { return items.begin(); }
    auto end() { return items.end(); }
};

void reportSceneFault(const std::string& what);
GameObject& standInObject();

template <class T>
CompRef<T>::CompRef(const T* c) : obj_(c ? c->objectId() : ObjectId{}) {}

template <class T>
T* CompRef<T>::operator->() const {
    if (T* p = get()) return p;
    reportSceneFault(std::string("empty reference to a ") + T::kTypeName + " used");
    // A fresh stand-in for every fault: what was written through the last empty reference is not
    // read back through the next. The few before it stay untouched, since a call on a stand-in may
    // itself meet an empty reference of its own type.
    static thread_local std::optional<T> standIns[8];
    static thread_local unsigned next = 0;
    auto& standIn = standIns[next++ % 8];
    standIn.emplace();
    return &*standIn;
}

template <class T>
const T& RefList<T>::operator[](int i) const {
    if (i >= 0 && i < size()) return items[static_cast<size_t>(i)];
    reportSceneFault("index " + std::to_string(i) + " outside a list of " + std::to_string(size()));
    static const T empty{};
    return empty;
}

template <class T>
T& RefList<T>::operator[](int i) {
    if (i >= 0 && i < size()) return items[static_cast<size_t>(i)];
    reportSceneFault("index " + std::to_string(i) + " outside a list of " + std::to_string(size()));
    static thread_local T scratch{};
    scratch = T{};
    return scratch;
}

template <class T>
T* GameObject::getComponentInChildren() const {
    if (auto p = getComponent<T>()) return p;
    for (int i = 0; i < childCount(); ++i)
        if (GameObject* c = child(i).get())
            if (auto p = c->getComponentInChildren<T>()) return p;
    return nullptr;
}

}  // namespace stopline
