#pragma once
// What command and expression handlers work with while a scenario file runs: its engine, address
// resolution, values, the player car, notes and per-file state of extensions.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/scenario_extensions.h"
#include "app/scenario_syntax.h"
#include "platform/scene/engine.h"

namespace stopline {

// What an address names, read when it was resolved. Valid until the next frame runs.
struct ScenarioPlace {
    enum class Kind { Object, Component, Field, Static, Item, Asset, AssetProperty };
    Kind kind = Kind::Object;
    Value value;                     // what it reads (an Object or Component reads as its object's id)
    GameObject* object = nullptr;    // Object: the object; Component: its object
    Component* component = nullptr;  // Component
    void* self = nullptr;            // Field: the component or record that holds the field
    const FieldInfo* field = nullptr;
    const StaticInfo* stat = nullptr;
    std::shared_ptr<ScenarioPlace> parent;  // Item: the list it is in
    int index = -1;
    Asset* asset = nullptr;  // AssetProperty
    std::string property;
    std::string kindName;  // the declared kind of the value: "int", "object", "list of object", "material" ...
    std::string where;     // the address, for messages
};

class ScenarioContext {
public:
    ScenarioContext(Engine& engine, std::string file);
    ~ScenarioContext();
    ScenarioContext(const ScenarioContext&) = delete;
    ScenarioContext& operator=(const ScenarioContext&) = delete;

    Engine& engine() { return engine_; }
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    void setLine(int line) { line_ = line; }

    // ---- addresses and values ----
    ScenarioStatus resolve(const ScenarioAddress& address, ScenarioPlace& out, std::string& error);
    // An address that must name an object (an object, a component's object, or a field holding a reference).
    ScenarioStatus resolveObject(const ScenarioAddress& address, GameObject*& out, std::string& error);
    // The value of a VALUE: a literal, a list, or what an address reads.
    ScenarioStatus value(const ScenarioOperand& operand, Value& out, std::string& error);
    // Like value(), for a place of a known kind: texts and bare words name assets of asset-kinded
    // places and objects of object-kinded places.
    ScenarioStatus valueFor(const ScenarioOperand& operand, const std::string& kindName, Value& out,
                            std::string& error);
    // Writes a place: component fields through their FieldInfo, statics through their StaticInfo.
    bool assign(const ScenarioPlace& place, const Value& v, std::string& error);
    // Texts naming assets or objects, turned into what a place of `kindName` holds.
    bool coerce(const std::string& kindName, const Value& in, Value& out, std::string& error);

    // The player car, or nullptr with an error that says why.
    GameObject* playerCar(std::string& error);

    // ---- spawned objects ----
    void rememberSpawned(const std::string& name, ObjectId id) { spawned_[name] = id; }

    // ---- output ----
    // A line printed with the file's result ("FILE:LINE: text").
    void note(const std::string& text);
    const std::vector<std::string>& notes() const { return notes_; }

    // ---- time ----
    // One frame. False (with an error) when game time has stopped advancing for a long run of
    // frames (a time scale of 0), so that no wait can hang.
    bool runFrame(std::string& error);
    // Frames until game time >= t (none when it is already there).
    bool runUntil(double t, std::string& error);

    // ---- set-up ----
    // Why the file's assets could not be loaded; boot and load report it.
    void setAssetsError(std::string e) { assetsError_ = std::move(e); }
    const std::string& assetsError() const { return assetsError_; }

    // The T on the object an address names; NotFound (with the reason) when there is none.
    template <class T>
    ScenarioStatus resolveComponent(const ScenarioAddress& a, T*& out, std::string& error) {
        GameObject* o = nullptr;
        ScenarioStatus st = resolveObject(a, o, error);
        if (st != ScenarioStatus::Ok) return st;
        out = o->getComponent<T>();
        if (!out) {
            error = std::string("no ") + T::kTypeName + " on " + o->path();
            return ScenarioStatus::NotFound;
        }
        return ScenarioStatus::Ok;
    }

    // Per-file state of an extension, made on first use, destroyed after the file's engine.
    template <class T>
    T& state(const std::string& key) {
        auto it = states_.find(key);
        if (it == states_.end()) it = states_.emplace(key, std::make_shared<T>()).first;
        return *std::static_pointer_cast<T>(it->second);
    }
    // Hands the per-file states over, so that they can outlive the engine.
    std::map<std::string, std::shared_ptr<void>> takeStates() { return std::move(states_); }

private:
    ScenarioStatus base(const ScenarioAddress& a, size_t& step, ScenarioPlace& p, std::string& error);
    ScenarioStatus apply(const AddressStep& s, ScenarioPlace& p, std::string& error);
    bool assetPlace(const std::string& name, ScenarioPlace& p);

    Engine& engine_;
    std::string file_;
    int line_ = 0;
    std::map<std::string, ObjectId> spawned_;
    std::vector<std::string> notes_;
    std::map<std::string, std::shared_ptr<void>> states_;
    std::string assetsError_;
    double lastTime_ = 0;
    int stalledFrames_ = 0;
};

// ---- values, as scenarios show and compare them ----

// "12", "1.5", "\"text\"", "true", "[1, 2]", "/Canvas/Label", "none" ...
std::string formatScenarioValue(const Value& v);
// Floats compare with a tolerance of 1e-4. Values of kinds that cannot be compared are unequal.
bool compareScenarioValues(const Value& actual, CompareOp op, const Value& expected);
// Names an engine component type by its scenario name (Button, Text ... or a game type).
const TypeInfo* scenarioType(const std::string& name);

}  // namespace stopline
