/*
 * Runs ad manager operations looked up by their registered names, passing an empty or an integer
 * argument. Without a manager a call does nothing; a name the manager lacks is reported as a scene
 * fault.
 */
#include "ads/ad_calls.h"

#include "ads/ads_manager.h"
#include "platform/scene/engine.h"

namespace stopline::ads {

namespace {
void callWith(const std::string& operation, const Value& arg) {
    AdsManager* m = AdsManager::instance.get();
    if (!m) return;
    const OperationInfo* op = m->type().operation(operation);
    if (!op) {
        reportSceneFault("the ad manager has no operation " + operation);
        return;
    }
    op->call(m, arg);
}
}  // namespace

bool managerExists() {
    return AdsManager::instance.valid();
}
void call(const std::string& operation) {
    callWith(operation, Value());
}
void call(const std::string& operation, int arg) {
    callWith(operation, Value(arg));
}

}  // namespace stopline::ads
