#pragma once
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/sequence.h"
#include "platform/core/value.h"

namespace stopline {

class Component;
class AssetStore;

// Resolves references while a scene or template is built.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // `path` is relative to the root of the file being loaded ("Canvas/Panel") or an id ("#hud").
    virtual bool resolveObject(const std::string& path, ObjectId& out, std::string& error) = 0;
    virtual AssetStore& assets() = 0;
};

// How one C++ type of field is read from JSON and converted from and to a Value. Specialised next to
// each type that can be a field.
template <class T, class Enable = void>
struct FieldTraits;

// Whether a kind of field is read from JSON without the engine (no object, no asset): such a value
// is read once per file and copied into each engine's component. Numbers, flags and enumerations
// here; texts, vectors and lists of such in field_traits.h.
template <class T>
struct ReadsWithoutEngine : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T>> {};

// The context a value that needs no engine is read in; it has no objects or assets to give.
LoadContext& noEngineContext();

// Kinds that reach objects or assets may still be decoded once per file: FieldTraits<T>::Planned is
// the value with its references kept by name (an object's path or #id, an asset's interned name),
// `plan` decodes it (false: the value has a fault the reader names) and `bind` resolves the names
// in one engine, with the messages the reader gives for a name that is not there.
template <class T>
concept PlannedKind = requires(const nlohmann::json& j, typename FieldTraits<T>::Planned& p, LoadContext& ctx, T& out,
                               std::string& err) {
    { FieldTraits<T>::plan(j, p) } -> std::same_as<bool>;
    { FieldTraits<T>::bind(std::as_const(p), ctx, out, err) } -> std::same_as<bool>;
};

struct FieldInfo {
    std::string name;
    std::string kind;  // for messages: "int", "object", "list of object" ...
    bool required = false;
    std::function<bool(void* self, const nlohmann::json&, LoadContext&, std::string&)> fromJson;
    std::function<Value(const void* self)> get;
    std::function<bool(void* self, const Value&, std::string&)> set;
    // For kinds that read without the engine: the value read once (nullptr when it is not good; the
    // reader then names the fault), and how to give it to a component.
    std::function<std::shared_ptr<const void>(const nlohmann::json&)> prepare;
    std::function<void(void* self, const void* prepared)> apply;
    // For kinds that reach objects or assets (see PlannedKind): the value decoded once (nullptr when
    // it is not good), and how to give it to a component of one engine.
    std::function<std::shared_ptr<const void>(const nlohmann::json&)> plan;
    std::function<bool(void* self, const void* planned, LoadContext&, std::string&)> bind;
};

struct RecordInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    // Controllers have a hundred bindings: looked up by hash. The index is kept as fields are added
    // (at registration), so that a lookup never writes: engines on several threads look up at once.
    const FieldInfo* field(const std::string& n) const {
        auto it = index_.find(n);
        return it == index_.end() ? nullptr : &fields[it->second];
    }
    void addField(FieldInfo f) {
        index_.emplace(f.name, fields.size());
        fields.push_back(std::move(f));
    }

private:
    std::unordered_map<std::string, size_t> index_;
};

enum class ArgKind { None, Int, Float, String, Bool };
const char* argKindName(ArgKind k);

struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component*, const Value&)> call;
};

enum HookBits : uint32_t {
    kHookUpdate = 1 << 0,
    kHookLateUpdate = 1 << 1,
    kHookFixed = 1 << 2,
};

struct TypeInfo : RecordInfo {
    std::function<std::unique_ptr<Component>()> create;
    // The same in memory the engine gives (sizeof the class, aligned to 16 bytes).
    std::size_t size = 0;
    Component* (*construct)(void* memory) = nullptr;
    std::function<void*(Component*)> self;  // the component as its own type, for field access
    std::vector<OperationInfo> operations;
    std::map<std::string, std::function<Sequence(Component*)>> sequences;
    std::map<std::string, std::function<void(Component*)>> invokeTargets;
    uint32_t hooks = 0;
    bool engineType = false;
    // A small number of its own, given at registration (0: none), for lookups by type in the frame.
    uint32_t id = 0;

    const OperationInfo* operation(const std::string& n) const {
        for (const auto& o : operations)
            if (o.name == n) return &o;
        return nullptr;
    }
};

class TypeRegistry {
public:
    static TypeRegistry& instance();
    // A new type; a second registration of one name throws std::logic_error (at start-up, where a
    // clash of data names shows at once instead of merging two classes' fields).
    TypeInfo& add(const std::string& name);
    const TypeInfo* find(const std::string& name) const;
    const std::map<std::string, std::unique_ptr<TypeInfo>>& types() const { return types_; }

private:
    std::map<std::string, std::unique_ptr<TypeInfo>> types_;
};

// Process-wide statics (the selection record, single-instance references), addressed as
// "Class.field" by scenarios; reset to their start values for each scenario file.
struct StaticInfo {
    std::string name;
    std::string kind;
    std::function<Value()> get;
    std::function<bool(const Value&, std::string&)> set;
    std::function<void()> reset;
};

class StaticRegistry {
public:
    static StaticRegistry& instance();
    // `access` returns the static: a thread_local one is the running thread's (each thread plays its
    // own engine), so the registry keeps the way to it rather than its address.
    template <class F>
    void add(const std::string& name, F access);
    const StaticInfo* find(const std::string& name) const;
    void resetAll();
    const std::map<std::string, StaticInfo>& all() const { return statics_; }

private:
    std::map<std::string, StaticInfo> statics_;
};

// ---- builders used by each type's registration list ----

template <class R>
class RecordBuilder {
public:
    explicit RecordBuilder(RecordInfo& info) : info_(info) {}

    template <class M>
    RecordBuilder& field(const std::string& name, M R::*member, bool required = false) {
        FieldInfo f;
        f.name = name;
        f.kind = FieldTraits<M>::kind();
        f.required = required;
        f.fromJson = [member](void* self, const nlohmann::json& j, LoadContext& ctx, std::string& err) {
            M tmp{};
            if (!FieldTraits<M>::fromJson(j, ctx, tmp, err)) return false;
            static_cast<R*>(self)->*member = std::move(tmp);
            return true;
        };
        if constexpr (ReadsWithoutEngine<M>::value) {
            f.prepare = prepared<M>();
            f.apply = [member](void* self, const void* v) { static_cast<R*>(self)->*member = *static_cast<const M*>(v); };
        } else if constexpr (PlannedKind<M>) {
            f.plan = planned<M>();
            f.bind = [member](void* self, const void* p, LoadContext& ctx, std::string& err) {
                M tmp{};
                if (!FieldTraits<M>::bind(*static_cast<const typename FieldTraits<M>::Planned*>(p), ctx, tmp, err)) return false;
                static_cast<R*>(self)->*member = std::move(tmp);
                return true;
            };
        }
        f.get = [member](const void* self) { return FieldTraits<M>::toValue(static_cast<const R*>(self)->*member); };
        f.set = [member](void* self, const Value& v, std::string& err) {
            M tmp{};
            if (!FieldTraits<M>::fromValue(v, tmp, err)) return false;
            static_cast<R*>(self)->*member = std::move(tmp);
            return true;
        };
        info_.addField(std::move(f));
        return *this;
    }
    // A field read and written through the type's own accessors (so that changes reach the trace).
    template <class M>
    RecordBuilder& property(const std::string& name, M (R::*getter)() const, void (R::*setter)(M)) {
        FieldInfo f;
        f.name = name;
        f.kind = FieldTraits<M>::kind();
        f.fromJson = [setter](void* self, const nlohmann::json& j, LoadContext& ctx, std::string& err) {
            M tmp{};
            if (!FieldTraits<M>::fromJson(j, ctx, tmp, err)) return false;
            (static_cast<R*>(self)->*setter)(std::move(tmp));
            return true;
        };
        if constexpr (ReadsWithoutEngine<M>::value) {
            f.prepare = prepared<M>();
            f.apply = [setter](void* self, const void* v) { (static_cast<R*>(self)->*setter)(*static_cast<const M*>(v)); };
        } else if constexpr (PlannedKind<M>) {
            f.plan = planned<M>();
            f.bind = [setter](void* self, const void* p, LoadContext& ctx, std::string& err) {
                M tmp{};
                if (!FieldTraits<M>::bind(*static_cast<const typename FieldTraits<M>::Planned*>(p), ctx, tmp, err)) return false;
                (static_cast<R*>(self)->*setter)(std::move(tmp));
                return true;
            };
        }
        f.get = [getter](const void* self) { return FieldTraits<M>::toValue((static_cast<const R*>(self)->*getter)()); };
        f.set = [setter](void* self, const Value& v, std::string& err) {
            M tmp{};
            if (!FieldTraits<M>::fromValue(v, tmp, err)) return false;
            (static_cast<R*>(self)->*setter)(std::move(tmp));
            return true;
        };
        info_.addField(std::move(f));
        return *this;
    }
    // A binding the component cannot do without: loading fails when the file leaves it out or empty.
    template <class M>
    RecordBuilder& required(const std::string& name, M R::*member) {
        return field(name, member, true);
    }

protected:
    template <class M>
    static auto prepared() {
        return [](const nlohmann::json& j) -> std::shared_ptr<const void> {
            auto value = std::make_shared<M>();
            std::string err;
            if (!FieldTraits<M>::fromJson(j, noEngineContext(), *value, err)) return nullptr;
            return value;
        };
    }
    template <class M>
    static auto planned() {
        return [](const nlohmann::json& j) -> std::shared_ptr<const void> {
            auto value = std::make_shared<typename FieldTraits<M>::Planned>();
            if (!FieldTraits<M>::plan(j, *value)) return nullptr;
            return value;
        };
    }
    RecordInfo& info_;
};

template <class T>
class TypeBuilder : public RecordBuilder<T> {
public:
    explicit TypeBuilder(TypeInfo& info) : RecordBuilder<T>(info), type_(info) {}

    template <class M>
    TypeBuilder& field(const std::string& name, M T::*member, bool required = false) {
        RecordBuilder<T>::field(name, member, required);
        return *this;
    }
    template <class M>
    TypeBuilder& required(const std::string& name, M T::*member) {
        RecordBuilder<T>::field(name, member, true);
        return *this;
    }
    template <class M>
    TypeBuilder& property(const std::string& name, M (T::*getter)() const, void (T::*setter)(M)) {
        RecordBuilder<T>::property(name, getter, setter);
        return *this;
    }

    TypeBuilder& op(const std::string& name, void (T::*fn)()) {
        type_.operations.push_back({name, ArgKind::None, [fn](Component* c, const Value&) { (static_cast<T*>(c)->*fn)(); }});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(int)) {
        type_.operations.push_back({name, ArgKind::Int, [fn](Component* c, const Value& v) {
                                        double d = 0;
                                        v.number(d);
                                        (static_cast<T*>(c)->*fn)(static_cast<int>(d));
                                    }});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(float)) {
        type_.operations.push_back({name, ArgKind::Float, [fn](Component* c, const Value& v) {
                                        double d = 0;
                                        v.number(d);
                                        (static_cast<T*>(c)->*fn)(static_cast<float>(d));
                                    }});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(bool)) {
        type_.operations.push_back({name, ArgKind::Bool, [fn](Component* c, const Value& v) {
                                        double d = 0;
                                        v.number(d);
                                        (static_cast<T*>(c)->*fn)(d != 0);
                                    }});
        return *this;
    }
    TypeBuilder& op(const std::string& name, void (T::*fn)(std::string)) {
        type_.operations.push_back({name, ArgKind::String, [fn](Component* c, const Value& v) {
                                        (static_cast<T*>(c)->*fn)(v.is<std::string>() ? v.as<std::string>() : "");
                                    }});
        return *this;
    }
    TypeBuilder& sequence(const std::string& name, Sequence (T::*fn)()) {
        type_.sequences[name] = [fn](Component* c) { return (static_cast<T*>(c)->*fn)(); };
        return *this;
    }
    // A target of invoke("Name", seconds) and invokeRepeating.
    TypeBuilder& invokable(const std::string& name, void (T::*fn)()) {
        type_.invokeTargets[name] = [fn](Component* c) { (static_cast<T*>(c)->*fn)(); };
        return *this;
    }

private:
    TypeInfo& type_;
};

template <class R>
RecordInfo& recordInfo() {
    static RecordInfo info = [] {
        RecordInfo i;
        RecordBuilder<R> b(i);
        R::describe(b);
        i.name = R::recordName();
        return i;
    }();
    return info;
}

template <class F>
void StaticRegistry::add(const std::string& name, F access) {
    using T = std::remove_reference_t<decltype(access())>;
    StaticInfo s;
    s.name = name;
    s.kind = FieldTraits<T>::kind();
    s.get = [access] { return FieldTraits<T>::toValue(access()); };
    s.set = [access](const Value& v, std::string& err) {
        T tmp{};
        if (!FieldTraits<T>::fromValue(v, tmp, err)) return false;
        access() = std::move(tmp);
        return true;
    };
    s.reset = [access] { access() = T{}; };
    statics_[name] = std::move(s);
}


}  // namespace stopline
