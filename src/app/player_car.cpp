#include "app/player_car.h"

#include "state/selection_record.h"

namespace stopline {

ObjectRef findPlayerCarVia(Engine& engine, const std::vector<std::string>& controllerTypes) {
    ObjectRef found;
    bool controllerSeen = false;
    engine.forEachObject([&](GameObject& o) {
        if (controllerSeen) return;
        for (const auto& c : o.components()) {
            const TypeInfo& type = c->type();
            bool wanted = false;
            for (const auto& t : controllerTypes) wanted = wanted || type.name == t;
            if (!wanted) continue;
            const FieldInfo* cars = type.field("playercars");
            if (!cars) continue;
            controllerSeen = true;
            Value list = cars->get(type.self(c.get()));
            const ValueList* items = list.list();
            int carNo = MainMenuState::CarNo;
            if (items && carNo >= 0 && carNo < static_cast<int>(items->size())) {
                const Value& item = (*items)[static_cast<size_t>(carNo)];
                if (item.is<ObjectId>() && engine.get(item.as<ObjectId>())) found = ObjectRef(item.as<ObjectId>());
            }
            return;
        }
    });
    if (found) return found;
    engine.forEachObject([&](GameObject& o) {
        if (!found && o.tag == "Player" && o.activeInHierarchy()) found = ObjectRef(&o);
    });
    return found;
}

ObjectRef findPlayerCar(Engine& engine) { return findPlayerCarVia(engine, {"Gamemanager", "Gamemanager_2"}); }

}  // namespace stopline
