/*
 * Gives each supported field type a set of static conversions; those that take an err report
 * failure by returning false with a message in it. JSON reaches a field by one of two paths:
 * fromJson decodes and resolves in a single step, while plan decodes without a LoadContext and
 * bind later fills the field from that result, looking up objects and assets only then. Lists and
 * records are built from the traits of their parts and put the item number or field name in front
 * of an inner error. toValue and fromValue are the matching pair for a Value held in memory.
 */
#pragma once
// How each kind of field is read from a scene file and converted from and to a Value.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/scene/assets.h"
#include "platform/scene/game_object.h"
#include "platform/scene/type_registry.h"
#include "platform/core/value.h"

namespace stopline {

namespace detail {
// The library's own word for the type, such as "string" or "object", ready to follow "found" in a
// message.
inline std::string jsonKind(const nlohmann::json& j) { return j.type_name(); }
bool numberFromJson(const nlohmann::json& j, double& out);

// A number for a float field; one beyond the float range is refused, never turned into infinity.
inline bool floatFrom(double d, float& out, std::string& err) {
    // Written as a negated <= so that NaN, which fails every comparison, is refused along with
    // infinity. With the test turned round to a plain >, NaN would pass.
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", d);
        err = std::string("the number ") + text + " is too large for a float (at most about 3.4e38)";
        return false;
    }
    out = static_cast<float>(d);
    return true;
}

// A float that becomes a whole number only when it is one and fits (1e30 does not).
inline bool intFromFloat(double d, int& out) {
    // The range is tested before the cast because converting a double outside the int range is
    // undefined. NaN fails here too. The float nearest to INT32_MAX is 2147483648, one too large,
    // so it is refused, while -2147483648 is accepted.
    if (!(d >= static_cast<double>(INT32_MIN) && d <= static_cast<double>(INT32_MAX))) return false;
    // 3.0 equals its truncation and passes; 2.5 truncates to 2 and is refused rather than rounded.
    if (d != std::trunc(d)) return false;
    out = static_cast<int>(d);
    return true;
}

// Whether V is one of E's named values, read from the compiler's name of this function: a named
// value prints as "E::Name", another as a cast "(E)7".
template <class E, E V>
constexpr bool isNamedEnumValue() {
    // The text holds the template arguments, for instance "V = Shape::Box" for a named value and
    // "V = (Shape)7" for another, so this depends on a compiler that prints them in that form.
    constexpr std::string_view name = __PRETTY_FUNCTION__;
    constexpr auto at = name.find("V = ");
    // The four characters of "V = " are skipped to look at the first one of the value. If the
    // marker is not found, the value counts as unnamed; the test for npos has to come first, as it
    // guards the index.
    return at != std::string_view::npos && name[at + 4] != '(';
}

// E's named values in 0..kEnumScan-1, as a bit set; enumerations with named values beyond it (or
// none in it) are taken as they come.
constexpr int kEnumScan = 64;
template <class E, int... I>
constexpr uint64_t namedEnumBits(std::integer_sequence<int, I...>) {
    return ((isNamedEnumValue<E, static_cast<E>(I)>() ? uint64_t{1} << I : 0) | ...);
}
// Worked out at compile time for each enumeration, so checking a value at run time costs only a
// shift and a mask.
template <class E>
constexpr uint64_t kNamedEnumBits = namedEnumBits<E>(std::make_integer_sequence<int, kEnumScan>{});

// Turns a whole number into an E, refusing one that has no name. With the mask 11 (values 0, 1 and
// 3), i = 2 gives 11 >> 2 = 2, whose lowest bit is 0, so it is refused with the list "0, 1, 3".
template <class E>
bool enumFrom(int i, E& out, std::string& err) {
    constexpr uint64_t bits = kNamedEnumBits<E>;
    // The bounds come before the shift because shifting a 64-bit number by a negative count or by
    // 64 or more is undefined. An empty mask means that no name was found in the scan, and then
    // any int is let through.
    if (bits != 0 && (i < 0 || i >= kEnumScan || !(bits >> i & 1))) {
        std::string allowed;
        for (int k = 0; k < kEnumScan; ++k)
            if (bits >> k & 1) allowed += (allowed.empty() ? "" : ", ") + std::to_string(k);
        err = std::to_string(i) + " is not one of the values this field takes (" + allowed + ")";
        return false;
    }
    out = static_cast<E>(i);
    return true;
}
// Reads exactly N numbers into the N floats at out, which the caller must provide. A shorter or
// longer list is refused, never padded or cut.
template <int N>
bool vecFromJson(const nlohmann::json& j, float* out, std::string& err) {
    if (!j.is_array() || j.size() != N) {
        err = "expected a list of " + std::to_string(N) + " numbers, found " + jsonKind(j);
        return false;
    }
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) {
            err = "expected a list of " + std::to_string(N) + " numbers";
            return false;
        }
        // Components are stored as they pass, so if the third is refused, the first two have
        // already been written to out.
        if (!floatFrom(j[i].get<double>(), out[i], err)) return false;
    }
    return true;
}
// Takes either a vector of the same size or a list of exactly N numbers. A list of another length
// falls through to the message at the end.
template <int N>
bool vecFromValue(const Value& v, float* out, std::string& err) {
    using V = glm::vec<N, float>;
    if (v.is<V>()) {
        const V& x = v.as<V>();
        for (int i = 0; i < N; ++i) out[i] = x[i];
        return true;
    }
    if (const ValueList* l = v.list(); l && l->size() == N) {
        for (int i = 0; i < N; ++i) {
            double d;
            if (!(*l)[i].number(d)) {
                err = "expected numbers";
                return false;
            }
            // List items arrive as doubles, so they go through the same float range check as
            // numbers from JSON.
            if (!floatFrom(d, out[i], err)) return false;
        }
        return true;
    }
    err = "expected a list of " + std::to_string(N) + " numbers";
    return false;
}
}  // namespace detail

template <>
struct FieldTraits<bool> {
    static const char* kind() { return "bool"; }
    static bool fromJson(const nlohmann::json& j, LoadContext&, bool& out, std::string& err) {
        if (!j.is_boolean()) {
            err = "expected true or false, found " + detail::jsonKind(j);
            return false;
        }
        out = j.get<bool>();
        return true;
    }
    static Value toValue(bool b) { return Value(b); }
    // Looser than fromJson, which takes only a JSON true or false: here the ints 0 and 1 also
    // count, while 2 or -1 is refused.
    static bool fromValue(const Value& v, bool& out, std::string& err) {
        if (v.is<bool>()) {
            out = v.as<bool>();
            return true;
        }
        if (v.is<int>() && (v.as<int>() == 0 || v.as<int>() == 1)) {
            out = v.as<int>() == 1;
            return true;
        }
        err = "expected true or false";
        return false;
    }
};

template <>
struct FieldTraits<int> {
    static const char* kind() { return "int"; }
    static bool fromJson(const nlohmann::json& j, LoadContext&, int& out, std::string& err) {
        // Decided by how the number is written: 3 is an integer to the JSON library, but 3.0 is a
        // float and is refused here, although fromValue accepts a float 3.0.
        if (!j.is_number_integer()) {
            err = "expected a whole number, found " + detail::jsonKind(j);
            return false;
        }
        // Large unsigned numbers must be caught before the read as int64_t, which would wrap them:
        // 18446744073709551615 would become -1 and pass the range check below.
        if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)) {
            err = "number out of range";
            return false;
        }
        auto x = j.get<int64_t>();
        if (x < INT32_MIN || x > INT32_MAX) {
            err = "number out of range";
            return false;
        }
        out = static_cast<int>(x);
        return true;
    }
    static Value toValue(int i) { return Value(i); }
    static bool fromValue(const Value& v, int& out, std::string& err) {
        if (v.is<int>()) {
            out = v.as<int>();
            return true;
        }
        // out is written only when the float is whole and in range. Otherwise control goes on to
        // the error, whose wording depends on whether a float was given.
        if (v.is<float>() && detail::intFromFloat(v.as<float>(), out)) return true;
        err = v.is<float>() ? "expected a whole number within the 32-bit range" : "expected a whole number";
        return false;
    }
};

template <>
struct FieldTraits<float> {
    static const char* kind() { return "float"; }
    static bool fromJson(const nlohmann::json& j, LoadContext&, float& out, std::string& err) {
        if (!j.is_number()) {
            err = "expected a number, found " + detail::jsonKind(j);
            return false;
        }
        return detail::floatFrom(j.get<double>(), out, err);
    }
    static Value toValue(float f) { return Value(f); }
    static bool fromValue(const Value& v, float& out, std::string& err) {
        double d;
        // A bool is turned away before number is asked, so true cannot end up as 1 in a float
        // field. d is read only after number has succeeded, which is why it needs no starting
        // value.
        if (!v.is<bool>() && v.number(d)) return detail::floatFrom(d, out, err);
        err = "expected a number";
        return false;
    }
};

template <>
struct FieldTraits<double> {
    // The same kind name as for float fields, so the two cannot be told apart by it.
    static const char* kind() { return "float"; }
    static bool fromJson(const nlohmann::json& j, LoadContext&, double& out, std::string& err) {
        if (!j.is_number()) {
            err = "expected a number, found " + detail::jsonKind(j);
            return false;
        }
        out = j.get<double>();
        return true;
    }
    // Values carry floats, so precision is lost on the way out: a field holding 0.1 comes back
    // through fromValue as about 0.1000000015. fromJson keeps the full double.
    static Value toValue(double d) { return Value(static_cast<float>(d)); }
    static bool fromValue(const Value& v, double& out, std::string& err) {
        if (!v.is<bool>() && v.number(out)) return true;
        err = "expected a number";
        return false;
    }
};

template <>
struct FieldTraits<std::string> {
    static const char* kind() { return "text"; }
    static bool fromJson(const nlohmann::json& j, LoadContext&, std::string& out, std::string& err) {
        if (!j.is_string()) {
            err = "expected a text, found " + detail::jsonKind(j);
            return false;
        }
        out = j.get<std::string>();
        return true;
    }
    static Value toValue(const std::string& s) { return Value(s); }
    // Nothing is converted to text: a number or a bool is an error.
    static bool fromValue(const Value& v, std::string& out, std::string& err) {
        if (v.is<std::string>()) {
            out = v.as<std::string>();
            return true;
        }
        err = "expected a text";
        return false;
    }
};

template <int N>
struct FieldTraits<glm::vec<N, float>> {
    using V = glm::vec<N, float>;
    // Any size other than 2 or 3 is called a colour, which in practice means four components.
    static const char* kind() { return N == 2 ? "vector2" : N == 3 ? "vector3" : "colour"; }
    static bool fromJson(const nlohmann::json& j, LoadContext&, V& out, std::string& err) {
        // glm stores the components side by side, so the address of the first serves as an array
        // of N floats.
        return detail::vecFromJson<N>(j, &out[0], err);
    }
    static Value toValue(const V& x) { return Value(x); }
    static bool fromValue(const Value& v, V& out, std::string& err) { return detail::vecFromValue<N>(v, &out[0], err); }
};

template <>
struct FieldTraits<ObjectRef> {
    static const char* kind() { return "object"; }
    // Resolves at once, so the object named must already be known to ctx. null clears the
    // reference without a lookup.
    static bool fromJson(const nlohmann::json& j, LoadContext& ctx, ObjectRef& out, std::string& err) {
        if (j.is_null()) {
            out = {};
            return true;
        }
        if (!j.is_string()) {
            err = "expected an object path or #id, found " + detail::jsonKind(j);
            return false;
        }
        ObjectId id;
        if (!ctx.resolveObject(j.get_ref<const std::string&>(), id, err)) return false;
        out = ObjectRef(id);
        return true;
    }
    // The path or #id as written; null is the empty path, which refers to nothing.
    struct Planned {
        std::string path;
    };
    // Looks only at the JSON and keeps the path as text; whether it leads anywhere is found out in
    // bind. A false return carries no message.
    static bool plan(const nlohmann::json& j, Planned& out) {
        if (j.is_null()) return true;
        if (!j.is_string()) return false;
        out.path = j.get<std::string>();
        return true;
    }
    // The lookup happens here, against the ctx given now, and p is left unchanged. If it fails,
    // out keeps its former reference.
    static bool bind(const Planned& p, LoadContext& ctx, ObjectRef& out, std::string& err) {
        ObjectId id;
        if (!ctx.resolveObject(p.path, id, err)) return false;
        out = ObjectRef(id);
        return true;
    }
    static Value toValue(const ObjectRef& r) { return Value(r.id()); }
    static bool fromValue(const Value& v, ObjectRef& out, std::string& err) {
        if (v.is<ObjectId>()) {
            out = ObjectRef(v.as<ObjectId>());
            return true;
        }
        if (v.isNull()) {
            out = {};
            return true;
        }
        err = "expected an object";
        return false;
    }
};

// A component reference is stored as a reference to its object, so each conversion goes through
// the ObjectRef traits. Nothing here checks that the object carries a T. Each reader fills a local
// ObjectRef first, so out stays as it was when that fails.
template <class T>
struct FieldTraits<CompRef<T>> {
    static const char* kind() { return T::kTypeName; }
    static bool fromJson(const nlohmann::json& j, LoadContext& ctx, CompRef<T>& out, std::string& err) {
        ObjectRef o;
        if (!FieldTraits<ObjectRef>::fromJson(j, ctx, o, err)) return false;
        out = CompRef<T>(o);
        return true;
    }
    using Planned = FieldTraits<ObjectRef>::Planned;
    static bool plan(const nlohmann::json& j, Planned& out) { return FieldTraits<ObjectRef>::plan(j, out); }
    static bool bind(const Planned& p, LoadContext& ctx, CompRef<T>& out, std::string& err) {
        ObjectRef o;
        if (!FieldTraits<ObjectRef>::bind(p, ctx, o, err)) return false;
        out = CompRef<T>(o);
        return true;
    }
    static Value toValue(const CompRef<T>& r) { return Value(r.object().id()); }
    static bool fromValue(const Value& v, CompRef<T>& out, std::string& err) {
        ObjectRef o;
        if (!FieldTraits<ObjectRef>::fromValue(v, o, err)) return false;
        out = CompRef<T>(o);
        return true;
    }
};

// Shared by the asset pointer fields below. A must be the class of the assets of kind K: the casts
// from Asset* are static and check nothing at run time, so a wrong pair in a specialization would
// compile and then misread memory.
template <class A, AssetKind K>
struct AssetFieldTraits {
    static const char* kind() { return assetKindName(K); }
    static bool fromJson(const nlohmann::json& j, LoadContext& ctx, A*& out, std::string& err) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_string()) {
            err = std::string("expected the name of a ") + assetKindName(K) + ", found " + detail::jsonKind(j);
            return false;
        }
        // The lookup is by kind and name together, so an asset of another kind with the same name
        // does not match.
        Asset* a = ctx.assets().find(K, j.get_ref<const std::string&>());
        if (!a) {
            err = std::string("no ") + assetKindName(K) + " named \"" + j.get<std::string>() + "\"";
            return false;
        }
        out = static_cast<A*>(a);
        return true;
    }
    // The asset's key; nullptr for null, which names no asset.
    struct Planned {
        const AssetKey* key = nullptr;
    };
    static bool plan(const nlohmann::json& j, Planned& out) {
        if (j.is_null()) return true;
        if (!j.is_string()) return false;
        // Only the address is kept, so the key that assetKey refers to has to outlive the plan.
        // The asset itself is not looked up yet; a missing one is reported by bind.
        out.key = &assetKey(K, j.get_ref<const std::string&>());
        return true;
    }
    static bool bind(const Planned& p, LoadContext& ctx, A*& out, std::string& err) {
        if (!p.key) {
            out = nullptr;
            return true;
        }
        Asset* a = ctx.assets().find(*p.key);
        if (!a) {
            err = std::string("no ") + assetKindName(K) + " named \"" + p.key->name + "\"";
            return false;
        }
        out = static_cast<A*>(a);
        return true;
    }
    // A null pointer still gives an AssetRef of kind K, not a null Value. fromValue takes both
    // forms back as nullptr.
    static Value toValue(A* a) { return Value(AssetRef{K, a}); }
    static bool fromValue(const Value& v, A*& out, std::string& err) {
        // The kind is compared before the cast, so a texture offered to a material field is
        // refused instead of being reinterpreted.
        if (v.is<AssetRef>() && v.as<AssetRef>().kind == K) {
            out = static_cast<A*>(v.as<AssetRef>().asset);
            return true;
        }
        if (v.isNull()) {
            out = nullptr;
            return true;
        }
        err = std::string("expected a ") + assetKindName(K);
        return false;
    }
};
template <>
struct FieldTraits<Material*> : AssetFieldTraits<Material, AssetKind::Material> {};
template <>
struct FieldTraits<Texture*> : AssetFieldTraits<Texture, AssetKind::Texture> {};
template <>
struct FieldTraits<AudioClip*> : AssetFieldTraits<AudioClip, AssetKind::Clip> {};
template <>
struct FieldTraits<Sprite*> : AssetFieldTraits<Sprite, AssetKind::Sprite> {};
template <>
struct FieldTraits<Prefab*> : AssetFieldTraits<Prefab, AssetKind::Prefab> {};

// Shared by std::vector and RefList fields. It works through the traits of T, so lists nest: the
// kind of a list of lists of int reads "list of list of int".
template <class T>
struct ListFieldTraits {
    static std::string& kindText() {
        // Built on the first call and kept for the rest of the program, because kind() hands out a
        // pointer into this text. Changing the string later could leave earlier pointers dangling.
        static std::string k = std::string("list of ") + FieldTraits<T>::kind();
        return k;
    }
    static const char* kind() { return kindText().c_str(); }
    static bool fromJson(const nlohmann::json& j, LoadContext& ctx, std::vector<T>& out, std::string& err) {
        if (!j.is_array()) {
            err = std::string("expected a list, found ") + detail::jsonKind(j);
            return false;
        }
        // The old contents go before the first item is read, so a failure at item 2 leaves out
        // holding items 0 and 1, not its former list.
        out.clear();
        out.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            // A fresh item each time: a record that leaves out a field gets the default for it,
            // not the value from the item before.
            T item{};
            if (!FieldTraits<T>::fromJson(j[i], ctx, item, err)) {
                // Numbers count from 0, and nesting adds one prefix per level, as in "item 1: item
                // 0: expected a number, found string".
                err = "item " + std::to_string(i) + ": " + err;
                return false;
            }
            out.push_back(std::move(item));
        }
        return true;
    }
    // Lists of kinds that reach objects or assets are decoded item by item.
    struct PlannedItems {
        std::vector<typename FieldTraits<T>::Planned> items;
    };
    // The items are made first, all in their default state, because plan may succeed without
    // writing anything: a null entry relies on that default. One item that cannot be planned fails
    // the whole list.
    static bool planItems(const nlohmann::json& j, PlannedItems& out)
        requires PlannedKind<T>
    {
        if (!j.is_array()) return false;
        out.items.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            if (!FieldTraits<T>::plan(j[i], out.items[i])) return false;
        return true;
    }
    // The plan is only read, so one plan can fill several lists. As in fromJson, the old contents
    // are dropped first and a failure leaves the items bound so far.
    static bool bindItems(const PlannedItems& p, LoadContext& ctx, std::vector<T>& out, std::string& err)
        requires PlannedKind<T>
    {
        out.clear();
        out.reserve(p.items.size());
        for (size_t i = 0; i < p.items.size(); ++i) {
            T item{};
            if (!FieldTraits<T>::bind(p.items[i], ctx, item, err)) {
                err = "item " + std::to_string(i) + ": " + err;
                return false;
            }
            out.push_back(std::move(item));
        }
        return true;
    }
    static Value toValue(const std::vector<T>& v) {
        ValueList l;
        l.reserve(v.size());
        // x refers to the element itself, not a copy. That matters for records, whose toValue
        // returns a reference: such Values point into v and hold only until the vector reallocates
        // or the element is removed.
        for (const auto& x : v) l.push_back(FieldTraits<T>::toValue(x));
        return Value(std::move(l));
    }
    static bool fromValue(const Value& v, std::vector<T>& out, std::string& err) {
        const ValueList* l = v.list();
        if (!l) {
            err = "expected a list";
            return false;
        }
        out.clear();
        for (const auto& x : *l) {
            T item{};
            // The item's own message is passed on without its number. Records refuse to be set
            // whole, so for a list of records only an empty list gets through.
            if (!FieldTraits<T>::fromValue(x, item, err)) return false;
            out.push_back(std::move(item));
        }
        return true;
    }
};

// For a T without a Planned type, such as int, PlannedItems is merely named here, and its
// definition is not instantiated until something needs it complete. The requires clauses keep plan
// and bind out of use for such kinds.
template <class T>
struct FieldTraits<std::vector<T>> : ListFieldTraits<T> {
    using Planned = typename ListFieldTraits<T>::PlannedItems;
    static bool plan(const nlohmann::json& j, Planned& out)
        requires PlannedKind<T>
    {
        return ListFieldTraits<T>::planItems(j, out);
    }
    static bool bind(const Planned& p, LoadContext& ctx, std::vector<T>& out, std::string& err)
        requires PlannedKind<T>
    {
        return ListFieldTraits<T>::bindItems(p, ctx, out, err);
    }
};

// Behaves exactly as a vector field does, working on the items vector inside the RefList.
template <class T>
struct FieldTraits<RefList<T>> {
    static const char* kind() { return ListFieldTraits<T>::kind(); }
    static bool fromJson(const nlohmann::json& j, LoadContext& ctx, RefList<T>& out, std::string& err) {
        return ListFieldTraits<T>::fromJson(j, ctx, out.items, err);
    }
    using Planned = typename ListFieldTraits<T>::PlannedItems;
    static bool plan(const nlohmann::json& j, Planned& out)
        requires PlannedKind<T>
    {
        return ListFieldTraits<T>::planItems(j, out);
    }
    static bool bind(const Planned& p, LoadContext& ctx, RefList<T>& out, std::string& err)
        requires PlannedKind<T>
    {
        return ListFieldTraits<T>::bindItems(p, ctx, out.items, err);
    }
    static Value toValue(const RefList<T>& v) { return ListFieldTraits<T>::toValue(v.items); }
    static bool fromValue(const Value& v, RefList<T>& out, std::string& err) {
        return ListFieldTraits<T>::fromValue(v, out.items, err);
    }
};

// Plain record fields: a struct with `static const char* recordName()` and
// `static void describe(RecordBuilder<R>&)`.
template <class R>
concept PlainRecord = requires(RecordBuilder<R>& b) {
    { R::recordName() };
    R::describe(b);
};

template <PlainRecord R>
struct FieldTraits<R> {
    static const char* kind() { return R::recordName(); }
    // Sets only the fields present in the JSON; the rest keep what out already held. Fields are
    // written one by one, so an error leaves the earlier ones changed.
    static bool fromJson(const nlohmann::json& j, LoadContext& ctx, R& out, std::string& err) {
        if (!j.is_object()) {
            err = std::string("expected an object of fields, found ") + detail::jsonKind(j);
            return false;
        }
        const RecordInfo& info = recordInfo<R>();
        // The library's default object type is sorted by key, so fields are taken in that order,
        // not as written in the file.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldInfo* f = info.field(it.key());
            if (!f) {
                err = "unknown field " + it.key() + " of " + info.name;
                return false;
            }
            if (!f->fromJson(&out, it.value(), ctx, err)) {
                // The field name goes in front, so nested records spell out the way to the fault,
                // as in "outer: inner: expected a number, found string".
                err = it.key() + ": " + err;
                return false;
            }
        }
        return true;
    }
    // Each field decoded once, in the order the reader takes them; a record planned only when every
    // one of its fields can be.
    struct Planned {
        struct Field {
            // Points into the record's description, which must outlive the plan.
            const FieldInfo* info;
            // The type is erased, but a shared_ptr made from a typed pointer remembers how to
            // delete it. Copies of the plan share the decoded value, which is const so that none
            // can change it for the others.
            std::shared_ptr<const void> value;
            bool prepared;  // given by `apply`, else by `bind`
        };
        std::vector<Field> fields;
    };
    static bool plan(const nlohmann::json& j, Planned& out) {
        if (!j.is_object()) return false;
        const RecordInfo& info = recordInfo<R>();
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldInfo* f = info.field(it.key());
            if (!f) return false;
            // prepare is preferred where a field has it, otherwise plan is tried. A null result,
            // or a field with neither, makes the whole record unplannable.
            std::shared_ptr<const void> v = f->prepare ? f->prepare(it.value()) : f->plan ? f->plan(it.value()) : nullptr;
            if (!v) return false;
            // The flag must match the function that made v: apply and bind both receive a bare
            // void pointer and cannot tell whose value it is.
            out.fields.push_back({f, std::move(v), static_cast<bool>(f->prepare)});
        }
        return true;
    }
    static bool bind(const Planned& p, LoadContext& ctx, R& out, std::string& err) {
        for (const auto& f : p.fields) {
            if (f.prepared) {
                // Only fields that go through bind can fail at this stage; apply is given neither
                // a ctx nor a place for an error.
                f.info->apply(&out, f.value.get());
            } else if (!f.info->bind(&out, f.value.get(), ctx, err)) {
                err = f.info->name + ": " + err;
                return false;
            }
        }
        return true;
    }
    // Returns a reference to the record, not a copy, so r must outlive the Value. The const is
    // cast away so that fields can be set through it, which is why r must not be an object that
    // was itself declared const.
    static Value toValue(const R& r) { return Value(RecordRef{&recordInfo<R>(), const_cast<R*>(&r)}); }
    static bool fromValue(const Value&, R&, std::string& err) {
        err = "a record is set field by field";
        return false;
    }
};

// The fromJson of texts, and of the vectors below, leaves its LoadContext unused.
template <>
struct ReadsWithoutEngine<std::string> : std::true_type {};
template <int N>
struct ReadsWithoutEngine<glm::vec<N, float>> : std::true_type {};
// A list answers as its items do, at any depth: a vector of vectors of text comes out true by way
// of std::string.
template <class T>
struct ReadsWithoutEngine<std::vector<T>> : ReadsWithoutEngine<T> {};
template <class T>
struct ReadsWithoutEngine<RefList<T>> : ReadsWithoutEngine<T> {};

// Enumerations are stored as their integer values.
template <class E>
    requires std::is_enum_v<E>
struct FieldTraits<E> {
    static const char* kind() { return "int"; }
    // Goes through the int traits first, so the 32-bit range is checked before the names. The
    // local i keeps out unchanged when either step fails.
    static bool fromJson(const nlohmann::json& j, LoadContext& ctx, E& out, std::string& err) {
        int i = 0;
        if (!FieldTraits<int>::fromJson(j, ctx, i, err)) return false;
        return detail::enumFrom(i, out, err);
    }
    static Value toValue(E e) { return Value(static_cast<int>(e)); }
    // Takes what an int field takes, so a float 2.0 is accepted as 2, provided that the
    // enumeration allows 2.
    static bool fromValue(const Value& v, E& out, std::string& err) {
        int i = 0;
        if (!FieldTraits<int>::fromValue(v, i, err)) return false;
        return detail::enumFrom(i, out, err);
    }
};

}  // namespace stopline
