#include "ads/ad_calls.h"

#include "platform/engine.h"

namespace stopline::ads {

namespace {
Component* manager() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    // The manager is persistent and alone; look it up in the persistent set first.
    for (ObjectId id : e->persistentRoots())
        if (GameObject* o = e->get(id))
            if (Component* c = o->getComponent("AdsManager"); c && !o->isDestroyed()) return c;
    auto all = e->componentsOfType("AdsManager");
    return all.empty() ? nullptr : all.front();
}

void callWith(const std::string& operation, const Value& arg) {
    Component* m = manager();
    if (!m) return;
    const OperationInfo* op = m->type().operation(operation);
    if (!op) {
        reportSceneFault("the ad manager has no operation " + operation);
        return;
    }
    op->call(m, arg);
}
}  // namespace

bool managerExists() { return manager() != nullptr; }
void call(const std::string& operation) { callWith(operation, Value()); }
void call(const std::string& operation, int arg) { callWith(operation, Value(arg)); }

}  // namespace stopline::ads
