#include "platform/scene/game_object.h"

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/scene/engine.h"

namespace stopline {

void reportSceneFault(const std::string& what) {
    if (Engine* e = Engine::current()) {
        e->logError("scene fault: " + what);
    }
}

GameObject& standInObject() {
    static thread_local GameObject dummy;
    // Whatever was done to it last time is forgotten: it stands for "nothing".
    dummy.name = "(missing)";
    dummy.tag = "Untagged";
    dummy.placeLocalPosition(glm::vec3(0));
    dummy.placeLocalRotation(glm::quat(1, 0, 0, 0));
    dummy.placeLocalScale(glm::vec3(1));
    dummy.setActive(true);  // not live: no engine hears of it
    return dummy;
}

void GameObject::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    if (live_)
        if (Engine* e = Engine::current()) e->onActiveChanged(*this);
}

ObjectRef GameObject::parentRef() const { return ObjectRef(parent_); }

ObjectRef GameObject::child(int index) const {
    if (index < 0 || index >= childCount()) {
        reportSceneFault("child " + std::to_string(index) + " of " + path() + " does not exist (it has " +
                         std::to_string(childCount()) + ")");
        return {};
    }
    return ObjectRef(children_[static_cast<size_t>(index)]);
}

namespace {
thread_local uint64_t gWorldStamps = 0;

// Bit for bit, so that a -0 or a NaN is a change: the same bits in give the same bits out. The
// difference is gathered in registers (8 and 4 bytes at a time) and tested once.
template <class T>
uint64_t bitDifference(const T& a, const T& b) {
    static_assert(sizeof(T) % 4 == 0);
    uint64_t diff = 0;
    size_t i = 0;
    for (; i + 8 <= sizeof(T); i += 8) {
        uint64_t x, y;
        std::memcpy(&x, reinterpret_cast<const char*>(&a) + i, 8);
        std::memcpy(&y, reinterpret_cast<const char*>(&b) + i, 8);
        diff |= x ^ y;
    }
    if (i < sizeof(T)) {
        uint32_t x, y;
        std::memcpy(&x, reinterpret_cast<const char*>(&a) + i, 4);
        std::memcpy(&y, reinterpret_cast<const char*>(&b) + i, 4);
        diff |= x ^ y;
    }
    return diff;
}
}  // namespace

const GameObject::WorldCache& GameObject::workOutWorld() const {
    const GameObject* p = parent();
    const WorldCache* pw = p ? &p->world() : nullptr;
    WorldCache& w = world_;
    // The same arithmetic as composing the parents from the root every time.
    w.rotation = pw ? pw->rotation * localRotation_ : localRotation_;
    w.scale = pw ? pw->scale * localScale_ : localScale_;
    w.position = pw ? glm::vec3(p->matrix() * glm::vec4(localPosition_, 1)) : localPosition_;
    w.matrixKnown = false;
    w.stamp = ++gWorldStamps;
    poseStale_ = false;
    return w;
}

namespace {
// Four floats worked on at once, each lane on its own, as the plain floats would be.
typedef float Lanes __attribute__((vector_size(16)));

Lanes lanesOf(const glm::vec4& v) {
    Lanes l;
    std::memcpy(&l, &v, sizeof l);
    return l;
}

// a * b as glm's product gives it, bit for bit: every column is a[0] * b[i][0] + a[1] * b[i][1] +
// a[2] * b[i][2] + a[3] * b[i][3], summed left to right, one lane per row.
glm::mat4 product(const glm::mat4& a, const glm::mat4& b) {
    const Lanes a0 = lanesOf(a[0]), a1 = lanesOf(a[1]), a2 = lanesOf(a[2]), a3 = lanesOf(a[3]);
    glm::mat4 r;
    for (glm::length_t i = 0; i < 4; ++i) {
        const Lanes c = a0 * b[i][0] + a1 * b[i][1] + a2 * b[i][2] + a3 * b[i][3];
        std::memcpy(&r[i], &c, sizeof c);
    }
    return r;
}
}  // namespace

// While the pose holds, so do the parents' poses (a change above marks this object stale): the
// parent's matrix now is the one its pose was worked out with.
const glm::mat4& GameObject::workOutMatrix() const {
    WorldCache& w = world_;
    const glm::mat4 local = product(product(glm::translate(glm::mat4(1), localPosition_), glm::toMat4(localRotation_)),
                                    glm::scale(glm::mat4(1), localScale_));
    const GameObject* p = parent();
    w.matrix = p ? product(p->matrix(), local) : local;
    w.matrixKnown = true;
    return w.matrix;
}

const glm::mat4& GameObject::worldInverse() const {
    const WorldCache& w = world();
    if (inverseStamp_ != w.stamp) {
        inverse_ = glm::inverse(matrix());
        inverseStamp_ = w.stamp;
    }
    return inverse_;
}

void GameObject::markPoseStale() {
    if (poseStale_) return;  // its subtree is stale already
    poseStale_ = true;
    for (ObjectId c : children_)
        if (GameObject* child = detail::currentObject(c)) child->markPoseStale();
}

void GameObject::recordMove() {
    ++transformVersion_;
    if (live_)
        if (Engine* e = Engine::current()) e->onTransformChanged(*this);
}

void GameObject::touchTransform() {
    markPoseStale();
    recordMove();
}

namespace {
// Writes `value` into `field` unless it holds the same bits already (a write of the same bits keeps
// the pose, and its stamp); true when it wrote.
template <class T>
bool writeBits(T& field, const T& value) {
    if (bitDifference(field, value) == 0) return false;
    field = value;
    return true;
}
}  // namespace

void GameObject::setPosition(const glm::vec3& world) {
    if (GameObject* p = parent()) {
        if (writeBits(localPosition_, glm::vec3(p->worldInverse() * glm::vec4(world, 1)))) markPoseStale();
    } else {
        if (writeBits(localPosition_, world)) markPoseStale();
    }
    recordMove();
}

void GameObject::setRotation(const glm::quat& world) {
    if (GameObject* p = parent()) {
        if (writeBits(localRotation_, glm::inverse(p->rotation()) * world)) markPoseStale();
    } else {
        if (writeBits(localRotation_, world)) markPoseStale();
    }
    recordMove();
}

void GameObject::setWorldPose(const glm::vec3& position, const glm::quat& rotation) {
    if (GameObject* p = parent()) {
        // The parent does not move in between: its inverse and rotation are the ones the two calls use.
        if (writeBits(localPosition_, glm::vec3(p->worldInverse() * glm::vec4(position, 1)))) markPoseStale();
        if (writeBits(localRotation_, glm::inverse(p->world_.rotation) * rotation)) markPoseStale();
    } else {
        if (writeBits(localPosition_, position)) markPoseStale();
        if (writeBits(localRotation_, rotation)) markPoseStale();
    }
    recordMove();
}

void GameObject::setLocalPosition(const glm::vec3& p) {
    if (writeBits(localPosition_, p)) markPoseStale();
    recordMove();
}

void GameObject::setLocalRotation(const glm::quat& q) {
    if (writeBits(localRotation_, q)) markPoseStale();
    recordMove();
}

void GameObject::setLocalScale(const glm::vec3& s) {
    if (writeBits(localScale_, s)) markPoseStale();
    recordMove();
}

void GameObject::placeLocalPosition(const glm::vec3& p) { if (writeBits(localPosition_, p)) markPoseStale(); }
void GameObject::placeLocalRotation(const glm::quat& q) { if (writeBits(localRotation_, q)) markPoseStale(); }
void GameObject::placeLocalScale(const glm::vec3& s) { if (writeBits(localScale_, s)) markPoseStale(); }

glm::quat quatFromEulerDegrees(const glm::vec3& deg) {
    glm::vec3 r = glm::radians(deg);
    // Roll about z first, then pitch about x, then yaw about y.
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 GameObject::eulerAngles() const {
    glm::quat q = rotation();
    // Inverse of the y-x-z composition above.
    glm::mat3 m = glm::toMat3(q);
    float sx = -m[2][1];
    sx = glm::clamp(sx, -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i)
        if (d[i] < 0) d[i] += 360.f;
    return d;
}

void GameObject::setEulerAngles(const glm::vec3& degrees) { setRotation(quatFromEulerDegrees(degrees)); }

glm::vec3 GameObject::forward() const { return rotation() * glm::vec3(0, 0, 1); }

void GameObject::setParent(GameObject* newParent, bool keepWorldPose) {
    if (Engine* e = Engine::current()) e->reparent(*this, newParent, keepWorldPose);
}

void GameObject::setSiblingIndex(int index) {
    if (Engine* e = Engine::current()) e->setSiblingIndex(*this, index);
}

std::string GameObject::path() const {
    // Measured first, then written from the end: one allocation, whatever the depth.
    size_t length = 0;
    for (const GameObject* a = this; a; a = a->parent()) length += 1 + a->name.size();
    std::string p(length, '/');
    size_t end = length;
    for (const GameObject* a = this; a; a = a->parent()) {
        end -= a->name.size();
        a->name.copy(p.data() + end, a->name.size());
        --end;  // the '/' before it
    }
    return p;
}

ObjectRef GameObject::find(const std::string& relativePath) const {
    Engine* e = Engine::current();
    return e ? ObjectRef(walk(*e, relativePath)) : ObjectRef();
}

GameObject* GameObject::walk(const Engine& engine, std::string_view relativePath) const {
    const GameObject* cur = this;
    size_t start = 0;
    for (;;) {
        size_t slash = relativePath.find('/', start);
        std::string_view part = relativePath.substr(start, slash == std::string_view::npos ? slash : slash - start);
        const GameObject* next = nullptr;
        for (ObjectId c : cur->children_)
            if (GameObject* g = engine.get(c); g && g->name == part) {
                next = g;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) return const_cast<GameObject*>(cur);
        start = slash + 1;
    }
}

Component* GameObject::getComponent(const std::string& typeName) const {
    for (auto& c : components_)
        if (c->type().name == typeName) return c.get();
    return nullptr;
}

Component& GameObject::addComponent(const std::string& typeName) {
    const TypeInfo* info = TypeRegistry::instance().find(typeName);
    if (!info) throw std::runtime_error("unknown component type " + typeName);
    return Engine::current()->addComponentTo(*this, *info);
}

ObjectRef::ObjectRef(const GameObject* o) : id_(o ? o->id() : ObjectId{}) {}

GameObject* ObjectRef::operator->() const {
    if (GameObject* o = get()) return o;
    reportSceneFault(id_.isNull() ? "an empty object reference was used" : "a reference to a destroyed object was used");
    return &standInObject();
}

}  // namespace stopline
