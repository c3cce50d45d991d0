/*
 * Ties a component to the engine that runs it. Switching it on or off is reported to the current
 * engine, while timed sequences and delayed calls go to the scheduler with the component itself as
 * part of the key. Names are resolved through the tables of the component's registered type, so an
 * unknown name is reported as a scene fault and starts nothing. Deletion is here as well, because
 * the memory may belong to an arena or to the heap.
 */
#include "platform/scene/component.h"

#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"

namespace stopline {

uint32_t nextComponentTypeId() {
    static uint32_t last = 0;  // registration runs at start-up, before any second thread
    return ++last;
}

// A destroying delete must run the destructor itself. The arena, the size and the start address
// are therefore read first, while the fields still exist and dynamic_cast still sees the full
// class.
void Component::operator delete(Component* c, std::destroying_delete_t) {
    ObjectArena* arena = c->arena_;
    const std::size_t bytes = c->pieceBytes_;
    void* start = dynamic_cast<void*>(c);  // the whole object, whichever class it is
    c->~Component();
    if (arena)
        arena->release(start, bytes);
    else
        ::operator delete(start);
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    // Set before the engine is told: onComponentEnabledChanged reads this flag to choose between
    // activating and deactivating.
    enabled_ = on;
    if (Engine* e = Engine::current()) e->onComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    if (!enabled_ || destroyed_) return false;
    Engine* e = Engine::current();
    GameObject* o = e ? e->get(object_) : nullptr;
    return o && o->activeInHierarchy();
}

GameObject& Component::gameObject() const {
    Engine* e = Engine::current();
    GameObject* o = e ? e->get(object_) : nullptr;
    return o ? *o : standInObject();
}

ObjectRef Component::object() const { return ObjectRef(object_); }

void Component::startSequence(const std::string& name) {
    auto it = type_->sequences.find(name);
    if (it == type_->sequences.end()) {
        reportSceneFault(type_->name + " has no timed sequence named " + name);
        return;
    }
    startSequence(name, it->second(this));
}

void Component::startSequence(const std::string& name, Sequence seq) {
    if (destroyed_) return;
    engine().scheduler().start(this, name, std::move(seq));
}

void Component::stopSequence(const std::string& name) { engine().scheduler().stop(this, name); }

void Component::stopAllSequences() { engine().scheduler().stopAll(this); }

int Component::runningSequences(const std::string& name) const { return engine().scheduler().running(this, name); }

void Component::invoke(const std::string& name, double seconds) { invokeRepeating(name, seconds, 0); }

void Component::invokeRepeating(const std::string& name, double first, double period) {
    auto it = type_->invokeTargets.find(name);
    if (it == type_->invokeTargets.end()) {
        reportSceneFault(type_->name + " has no delayed-call target named " + name);
        return;
    }
    if (destroyed_) return;
    auto fn = it->second;
    // The delayed call holds a bare pointer. Engine::endTree has the scheduler forget a component
    // before its memory is released.
    Component* self = this;
    engine().scheduler().invoke(this, name, first, period, [fn, self] { fn(self); });
}

void Component::cancelInvoke(const std::string& name) { engine().scheduler().cancelInvoke(this, name); }

bool Component::isInvoking(const std::string& name) const { return engine().scheduler().isInvoking(this, name); }

}  // namespace stopline
