#include "app/player_car.h"

#include "state/selection_record.h"

namespace stopline {

ObjectRef findPlayerCarVia(Engine& engine, const std::vector<std::string>& controllerTypes) {
    ObjectRef found;
    // The first controller of the wanted types with a car list, in hierarchy order: the engine lists
    // the components of each type, so the scene is not walked to find it.
    Component* controller = nullptr;
    for (const auto& t : controllerTypes) {
        const TypeInfo* type = TypeRegistry::instance().find(t);
        if (!type || !type->field("playercars")) continue;
        for (Component* c : engine.componentsOfType(t))
            if (!controller || engine.comesBefore(*c, *controller)) controller = c;
    }
    if (controller) {
        const TypeInfo& type = controller->type();
        Value list = type.field("playercars")->get(type.self(controller));
        const ValueList* items = list.list();
        int carNo = MainMenuState::CarNo;
        if (items && carNo >= 0 && carNo < static_cast<int>(items->size())) {
            const Value& item = (*items)[static_cast<size_t>(carNo)];
            if (item.is<ObjectId>() && engine.get(item.as<ObjectId>())) found = ObjectRef(item.as<ObjectId>());
        }
    }
    if (found) return found;
    engine.forEachObject([&](GameObject& o) {
        if (!found && o.tag == "Player" && o.activeInHierarchy()) found = ObjectRef(&o);
    });
    return found;
}

ObjectRef findPlayerCar(Engine& engine) { return findPlayerCarVia(engine, {"Gamemanager", "Gamemanager_2"}); }

}  // namespace stopline
