/*
 * Turns the JSON of scenes, layers and templates into objects and components of an engine, in two
 * passes. A Builder first makes the objects and attaches their components, following a flat plan
 * kept per JSON object where one could be made and checking the JSON key by key where not. The
 * fields are filled in a second pass, since a reference may name an object that comes later or
 * sits in another file. A FileContext holds the roots and ids that such references are looked up
 * in. The first fault ends the build with a message that gives the file, the line if it can be
 * found, and the object's path.
 */
#include "platform/scene/scene_loader.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <deque>
#include <string_view>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/core/json_files.h"
#include "platform/core/json_reader.h"
#include "platform/core/regular_file.h"

namespace stopline {

namespace {

constexpr int kMaxTemplateDepth = SceneLoader::kMaxTemplateDepth;

// Memory for one build's tables: pieces taken in order from blocks, all given back when the build
// ends (nothing is given back before).
class BuildMemory {
public:
    BuildMemory() = default;
    // blocks_ holds raw pointers that the destructor frees, so a copy would free them a second
    // time.
    BuildMemory(const BuildMemory&) = delete;
    BuildMemory& operator=(const BuildMemory&) = delete;
    ~BuildMemory() {
        for (void* b : blocks_) ::operator delete(b);
    }
    // The offset is rounded up to `align` within the newest block: with used_ at 20 and an align
    // of 8, (20 + 7) / 8 * 8 gives 24, and 40 bytes from there leave used_ at 64. When a piece
    // does not fit, a new block is opened and the rest of the old one is left unused.
    void* take(std::size_t bytes, std::size_t align) {
        std::size_t at = (used_ + align - 1) / align * align;
        if (blocks_.empty() || at + bytes > size_) {
            // A piece larger than 16 KiB gets a block of just its own size, so it fits whatever
            // its length; the next non-empty piece then opens another block.
            size_ = std::max(kBlockBytes, bytes);
            blocks_.push_back(::operator new(size_));  // aligned for any of the tables' pieces
            at = 0;
        }
        used_ = at + bytes;
        return static_cast<char*>(blocks_.back()) + at;
    }

private:
    static constexpr std::size_t kBlockBytes = 16 * 1024;
    std::vector<void*> blocks_;
    std::size_t size_ = 0, used_ = 0;
};

template <class T>
struct BuildAllocator {
    using value_type = T;
    BuildMemory* memory;
    // There is no default constructor: a table has to be given its build's memory when it is made.
    explicit BuildAllocator(BuildMemory* m) : memory(m) {}
    template <class U>
    BuildAllocator(const BuildAllocator<U>& other) : memory(other.memory) {}
    T* allocate(std::size_t n) { return static_cast<T*>(memory->take(n * sizeof(T), alignof(T))); }
    // Nothing is freed here: when a table rehashes or a list grows, its old array stays in its
    // block until the BuildMemory goes. A container must not outlive the memory it was made from,
    // since its destructor still walks its elements.
    void deallocate(T*, std::size_t) {}
    template <class U>
    bool operator==(const BuildAllocator<U>& other) const {
        return memory == other.memory;
    }
};

// Ids by their text, which a plan or the file's tree keeps while the build lasts; the tables live in
// the build's own memory.
using IdEntry = std::pair<const std::string_view, ObjectId>;
using IdMap = std::unordered_map<std::string_view, ObjectId, std::hash<std::string_view>, std::equal_to<std::string_view>,
                                 BuildAllocator<IdEntry>>;
using IdList = std::vector<std::pair<std::string_view, ObjectId>, BuildAllocator<std::pair<std::string_view, ObjectId>>>;

// What one file, or one copy of a template, needs while it is built: its roots, its ids and the
// means to name its values in messages. `ids` points into the context itself and pending
// components keep the context's address, so a context must stay where it was made, neither copied
// nor moved.
struct FileContext : LoadContext {
    Engine& engine;
    const std::string& file;  // kept by the caller (the scene data, the template, the builder)
    std::vector<ObjectId> roots;
    // The ids of this file's objects; once the files of a scene are all built, `ids` is the one
    // table of all of them that each file's references look in.
    IdMap ownIds;
    // shareNames walks this list rather than the hash table, so that of several clashing ids the
    // reported one follows from the file and not from the table's order.
    IdList idOrder;  // ownIds in the file's order
    const IdMap* ids = &ownIds;
    // Adds an id of this file; false when the file has it already.
    bool addId(std::string_view id, ObjectId object) {
        // try_emplace leaves an existing entry alone: on a repeat the id stays with the object
        // that had it first, and idOrder gets no second entry.
        if (!ownIds.try_emplace(id, object).second) return false;
        idOrder.emplace_back(id, object);
        return true;
    }
    // A template's paths start with its root's own name, whatever name the copy is given.
    std::string templateRootName;
    // The JSON the file was read into, to find the line of a value for a message.
    const nlohmann::json* root = nullptr;
    // The keys leading from the top of the file to `root` when `root` is a part of the file; null
    // when it is the whole file.
    const std::vector<std::string>* prefix = nullptr;
    // Keeps the file's tree alive and names it for the shared build plans (empty: no plan).
    std::shared_ptr<const void> owner;
    FileContext(BuildMemory* memory, Engine& e, const std::string& f, const nlohmann::json* r = nullptr,
                std::shared_ptr<const void> o = nullptr)
        : engine(e),
          file(f),
          ownIds(BuildAllocator<IdEntry>(memory)),
          idOrder(BuildAllocator<std::pair<std::string_view, ObjectId>>(memory)),
          root(r),
          owner(std::move(o)) {}

    // "FILE:LINE" of a value of this file.
    std::string at(const nlohmann::json* value) const {
        static const std::vector<std::string> none;
        // Finding the line means reading the file again, so this is called where a failure message
        // is being made and not during a build that goes well.
        return root ? SceneLoader::where(file, *root, value, prefix ? *prefix : none) : file;
    }

    AssetStore& assets() override { return engine.assets(); }

    // Turns the text of a reference into an object id in one of three ways. An empty text is a
    // valid empty reference and gives a default id; "#door" looks up the id "door" in `ids`; other
    // texts are walked as a path of names from `roots`. What can be found depends on the moment:
    // while files are being built, both hold just what has been made so far.
    bool resolveObject(const std::string& path, ObjectId& out, std::string& error) override {
        if (path.empty()) {
            out = {};
            return true;
        }
        if (path[0] == '#') {
            auto it = ids->find(std::string_view(path).substr(1));
            if (it == ids->end()) {
                error = "no object with id \"" + path.substr(1) + "\"";
                return false;
            }
            out = it->second;
            return true;
        }
        if (GameObject* o = engine.walkFrom(roots, path, templateRootName)) {
            out = o->id();
            return true;
        }
        error = "no object at path \"" + path + "\"";
        return false;
    }
};


// ---- build plans ----
// The objects of a scene or template file, checked once per process and kept as flat, typed data:
// everything that does not depend on the engine (keys, kinds, names, component types, field names,
// required bindings) is settled, and every field value is decoded, so that each further build copies
// values into fresh components instead of walking the JSON and looking names up. Values that reach
// objects or assets keep those by name (a path or #id, an interned asset name) and are resolved per
// engine. An object with anything wrong gets no plan: the checking builder then builds it and names
// the fault as it always has. The JSON nodes are kept only to name a fault's line.
struct FieldPlan {
    enum class Mode : uint8_t {
        Read,   // read from the JSON in each engine (a kind with no decoded form, or a value with a fault)
        Apply,  // a value that needs no engine, copied in
        Bind,   // a value with its names resolved in each engine
    };
    const FieldInfo* info;
    // Points into the file's JSON tree, so a plan can be used only while that tree lives.
    // PlanCache::find makes sure of it by comparing owners.
    const nlohmann::json* value;
    const void* decoded;  // kept by the plan's `values`
    Mode mode;
};

struct ComponentPlan {
    const TypeInfo* type = nullptr;
    const nlohmann::json* def = nullptr;
    // Positions rather than pointers, because the plan's vectors still grow, and may move their
    // elements, while it is compiled.
    uint32_t firstField = 0, fieldCount = 0;  // in the plan's `fields`
    int8_t enabled = -1;                      // -1: not given
};

struct ObjectNode {
    std::string name;
    const nlohmann::json* nameNode = nullptr;
    const nlohmann::json* prefab = nullptr;  // a copy of a template
    std::string prefabName;
    const AssetKey* prefabKey = nullptr;
    const nlohmann::json* id = nullptr;
    std::string idText;
    const nlohmann::json* tag = nullptr;
    std::string tagText;
    // -1 means the key was not given, so that a template copy keeps the flag the template set.
    int8_t active = -1;
    bool hasPosition = false, hasRotation = false, hasScale = false;
    glm::vec3 position{0}, scale{1};
    glm::quat rotation{1, 0, 0, 0};
    uint32_t firstComponent = 0, componentCount = 0;  // in the plan's `components`
    uint32_t childCount = 0;
    // For a root with children A and B, where A has one child, the order is root 0, A 1, A's child
    // 2, B 3, and their ends are 4, 3, 3 and 4.
    uint32_t end = 0;  // the index after its subtree: its children follow it, each child's subtree whole
};

// One object of a file with everything below it, in build order.
struct ObjectPlan {
    std::vector<ObjectNode> objects;
    std::vector<ComponentPlan> components;
    std::vector<FieldPlan> fields;
    std::vector<std::shared_ptr<const void>> values;  // the decoded values the fields point at
};

// Adds the components of one object to the plan. It returns false for a wrong shape, an unknown
// type or field, or a required binding left empty. What was appended before that stays in `out`,
// so after a false result the whole plan must be dropped, as PlanCache::find does.
bool compileComponents(const nlohmann::json& comps, ObjectPlan& out, ObjectNode& node) {
    if (!comps.is_array()) return false;
    node.firstComponent = static_cast<uint32_t>(out.components.size());
    node.componentCount = static_cast<uint32_t>(comps.size());
    for (const auto& c : comps) {
        if (!c.is_object()) return false;
        auto type = c.find("type");
        if (type == c.end() || !type->is_string()) return false;
        const TypeInfo* info = TypeRegistry::instance().find(type->get_ref<const std::string&>());
        if (!info) return false;
        ComponentPlan cp;
        cp.type = info;
        cp.def = &c;
        cp.firstField = static_cast<uint32_t>(out.fields.size());
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string& k = it.key();
            if (k == "type") continue;
            if (k == "enabled") {
                if (!it->is_boolean()) return false;
                cp.enabled = it->get<bool>() ? 1 : 0;
                continue;
            }
            const FieldInfo* f = info->field(k);
            if (!f) return false;
            FieldPlan fp{f, &it.value(), nullptr, FieldPlan::Mode::Read};
            std::shared_ptr<const void> v;
            // `prepare` is tried first, since a value it accepts needs no engine later; `plan`
            // comes next. If neither gives a result the mode stays Read, and fromJson meets the
            // value in applyFields and reports what is wrong with it. A bad value therefore does
            // not cost the object its plan.
            if (f->prepare && (v = f->prepare(it.value()))) fp.mode = FieldPlan::Mode::Apply;
            else if (f->plan && (v = f->plan(it.value()))) fp.mode = FieldPlan::Mode::Bind;
            if (v) {
                fp.decoded = v.get();
                out.values.push_back(std::move(v));
            }
            out.fields.push_back(fp);
        }
        cp.fieldCount = static_cast<uint32_t>(out.fields.size()) - cp.firstField;
        // A missing key, null and "" all count as unfilled. applyFields relies on this test: it
        // looks at required bindings again only for components it reads from the JSON.
        for (const auto& f : info->fields) {
            if (!f.required) continue;
            auto v = c.find(f.name);
            if (v == c.end() || v->is_null() || (v->is_string() && v->get_ref<const std::string&>().empty())) return false;
        }
        out.components.push_back(cp);
    }
    return true;
}

// Appends `def` and its subtree to `out`, the parent before its children. The recursive calls grow
// out.objects and may move its elements, so a reference to a node must not be held across them:
// the node is reached by `index`, and `o` ends with its block.
bool compileObject(const nlohmann::json& def, ObjectPlan& out) {
    if (!def.is_object()) return false;
    const size_t index = out.objects.size();
    out.objects.emplace_back();
    const nlohmann::json* comps = nullptr;
    const nlohmann::json* children = nullptr;
    {
        ObjectNode& o = out.objects[index];
        std::string err;
        for (auto it = def.begin(); it != def.end(); ++it) {
            const std::string& k = it.key();
            const nlohmann::json& v = it.value();
            if (k == "name") {
                if (!v.is_string()) return false;
                o.name = v.get<std::string>();
                o.nameNode = &v;
            } else if (k == "id") {
                if (!v.is_string()) return false;
                o.id = &v;
                o.idText = v.get<std::string>();
            } else if (k == "tag") {
                if (!v.is_string()) return false;
                o.tag = &v;
                o.tagText = v.get<std::string>();
            } else if (k == "active") {
                if (!v.is_boolean()) return false;
                o.active = v.get<bool>() ? 1 : 0;
            } else if (k == "position") {
                if (!detail::vecFromJson<3>(v, &o.position[0], err)) return false;
                o.hasPosition = true;
            } else if (k == "rotation") {
                glm::vec3 e;
                if (!detail::vecFromJson<3>(v, &e[0], err)) return false;
                // Converted once here, so that builds following the plan copy the finished
                // quaternion.
                o.rotation = quatFromEulerDegrees(e);
                o.hasRotation = true;
            } else if (k == "scale") {
                if (!detail::vecFromJson<3>(v, &o.scale[0], err)) return false;
                o.hasScale = true;
            } else if (k == "prefab") {
                if (!v.is_string()) return false;
                o.prefab = &v;
                o.prefabName = v.get<std::string>();
                // Whether the template exists is not asked here, because that depends on the
                // engine; buildPlanned looks the key up in each build.
                o.prefabKey = &assetKey(AssetKind::Prefab, o.prefabName);
            } else if (k == "components") {
                comps = &v;
            } else if (k == "children") {
                if (!v.is_array()) return false;
                children = &v;
            } else {
                return false;
            }
        }
        // A template copy may go without a name, as it then keeps the name of the template's root.
        // Other objects need one.
        if (!o.prefab && o.name.empty()) return false;
    }
    // Its components before its children's, so that a build reads the plan front to back.
    if (comps && !compileComponents(*comps, out, out.objects[index])) return false;
    if (children) {
        out.objects[index].childCount = static_cast<uint32_t>(children->size());
        for (const auto& child : *children)
            if (!compileObject(child, out)) return false;
    }
    // Taken after the children were appended, so it is the index just past the subtree: an object
    // at 5 with two childless children gets 8.
    out.objects[index].end = static_cast<uint32_t>(out.objects.size());
    return true;
}

// While this is off, PlanCache::find returns nullptr and objects go through the checking builder.
// Relaxed loads are enough, as no other data is published through the flag.
std::atomic<bool> gSharedPlans{true};

// The plans of every file's objects, shared by the engines of all threads. An entry belongs to the
// tree it was made from; once that tree is gone its address may be reused, so an entry whose tree
// has expired is made again.
class PlanCache {
public:
    // Returns the plan of `def`, compiling it on the first request. The key is the address of the
    // JSON value, so the stored owner must be the very tree passed in: owner_before being false
    // both ways means that both pointers share one control block. nullptr is a normal answer (no
    // owner, plans turned off, or an object with a fault) and sends the caller to the checking
    // builder.
    std::shared_ptr<const ObjectPlan> find(const nlohmann::json& def, const std::shared_ptr<const void>& owner) {
        if (!owner || !gSharedPlans.load(std::memory_order_relaxed)) return nullptr;
        {
            std::lock_guard lock(mutex_);
            auto it = plans_.find(&def);
            if (it != plans_.end() && !it->second.owner.expired() && !it->second.owner.owner_before(owner) &&
                !owner.owner_before(it->second.owner))
                return it->second.plan;
        }
        // Compiled without the lock, so that other threads are not kept waiting. Two threads may
        // then compile the same object; the later one replaces the entry, while the earlier plan
        // lives on in the build that holds it.
        auto plan = std::make_shared<ObjectPlan>();
        std::shared_ptr<const ObjectPlan> made;
        if (compileObject(def, *plan)) {  // kept while its file is: no room to spare
            plan->objects.shrink_to_fit();
            plan->components.shrink_to_fit();
            plan->fields.shrink_to_fit();
            plan->values.shrink_to_fit();
            made = std::move(plan);
        }
        std::lock_guard lock(mutex_);
        // Entries of expired trees are swept out when the table has passed its limit. The next
        // limit is at least twice what stayed, so that the sweep does not run at each insertion:
        // with 700 entries left it becomes 1400, with 300 left it is 1024.
        if (plans_.size() > kPurgeAt) {
            std::erase_if(plans_, [](const auto& e) { return e.second.owner.expired(); });
            kPurgeAt = std::max<size_t>(1024, plans_.size() * 2);
        }
        // A failed compile is stored too, as a null plan, so a faulty object is not compiled again
        // while its tree lives. The assignment also replaces an entry left at this address by an
        // earlier tree.
        plans_[&def] = Entry{owner, made};
        return made;
    }

private:
    struct Entry {
        std::weak_ptr<const void> owner;
        std::shared_ptr<const ObjectPlan> plan;  // nullptr: the object has a fault; the checking builder reports it
    };
    // Guards plans_ and kPurgeAt. The plans themselves are const once stored and are read without
    // it.
    std::mutex mutex_;
    std::unordered_map<const nlohmann::json*, Entry> plans_;
    size_t kPurgeAt = 1024;
};

PlanCache& planCache() {
    static PlanCache cache;
    return cache;
}

// The path of a built object, for messages only: a step below its parent's, the text made when a
// message needs it (most builds need none).
using PathStep = int;
constexpr PathStep kTop = -1;

// A component that is attached but whose fields are not filled yet. Its pointers reach into the
// JSON tree, perhaps a plan, and a FileContext, so these have to live until applyFields has run.
struct PendingComponent {
    Component* component;
    const nlohmann::json* def;
    FileContext* ctx;
    PathStep objectPath;
    const FieldPlan* fields = nullptr;  // from a plan: its fields, else read from `def`
    uint32_t fieldCount = 0;
};

// One load: a scene with its layers, or one template. The build methods make objects and queue
// their components, and applyFields comes last, once. The queue, the path steps and the object
// count run on through all files and templates of the load, so an instance serves a single one.
class Builder {
public:
    Builder(Engine& e) : engine_(e) {}

    // Builds a list in its order and stops at the first failure. Objects made before the failure
    // are not removed here; their ids are in `built` for the caller.
    bool buildObjects(const nlohmann::json& list, FileContext& ctx, GameObject* parent, std::vector<ObjectId>& built,
                      PathStep parentPath, int depth, std::string& error) {
        if (!list.is_array()) {
            error = ctx.at(&list) + ": " +
                    (parentPath == kTop ? std::string("\"objects\"") : pathText(parentPath) + ": \"children\"") +
                    " must be a list";
            return false;
        }
        for (const auto& def : list) {
            ObjectId id;
            if (!buildObject(def, ctx, parent, built, parentPath, depth, id, error)) return false;
            // Paths in references start from these, so an object made under a parent is not
            // listed.
            if (!parent) ctx.roots.push_back(id);
        }
        return true;
    }

    // Builds one object with everything below it. With a plan the work goes to buildPlanned;
    // without one the JSON is checked step by step and the first fault is named. The children then
    // come back here through buildObjects and ask for plans of their own, so a fault in one child
    // does not keep its siblings from being built from plans.
    bool buildObject(const nlohmann::json& def, FileContext& ctx, GameObject* parent, std::vector<ObjectId>& built,
                     PathStep parentStep, int depth, ObjectId& outId, std::string& error) {
        if (auto plan = planCache().find(def, ctx.owner)) {
            // Held for the rest of the build: pending_ points at the plan's fields and steps_
            // views its names, while the cache may meanwhile replace its own entry.
            plans_.push_back(plan);
            return buildPlanned(*plan, 0, ctx, parent, built, parentStep, depth, outId, error);
        }
        // The checking builder, for objects without a plan: its messages name paths as text.
        const std::string parentPath = pathText(parentStep);
        const nlohmann::json* failAt = &def;  // the value a failure names the line of
        auto fail = [&](const std::string& path, const std::string& what) {
            error = ctx.at(failAt) + ": " + path + ": " + what;
            return false;
        };
        if (!def.is_object()) return fail(parentPath.empty() ? "/" : parentPath, "an object must be a JSON object");
        // One pass over the keys.
        const nlohmann::json *jName = nullptr, *jId = nullptr, *jTag = nullptr, *jActive = nullptr, *jPos = nullptr,
                             *jRot = nullptr, *jScale = nullptr, *jPrefab = nullptr, *jComps = nullptr,
                             *jChildren = nullptr;
        for (auto it = def.begin(); it != def.end(); ++it) {
            const std::string& k = it.key();
            const nlohmann::json* v = &it.value();
            if (k == "name") jName = v;
            else if (k == "id") jId = v;
            else if (k == "tag") jTag = v;
            else if (k == "active") jActive = v;
            else if (k == "position") jPos = v;
            else if (k == "rotation") jRot = v;
            else if (k == "scale") jScale = v;
            else if (k == "prefab") jPrefab = v;
            else if (k == "components") jComps = v;
            else if (k == "children") jChildren = v;
            else {
                // The loop may not have reached the name yet, so it is looked up directly for the
                // message.
                std::string n = def.contains("name") && def["name"].is_string() ? def["name"].get<std::string>() : "?";
                failAt = v;
                return fail(parentPath + "/" + n, "unknown key \"" + k + "\"");
            }
        }
        std::string name;
        if (jName) {
            failAt = jName;
            if (!jName->is_string()) return fail(parentPath + "/?", "\"name\" must be a text");
            name = jName->get<std::string>();
        }
        GameObject* obj = nullptr;
        if (jPrefab) {
            failAt = jPrefab;
            if (!jPrefab->is_string()) return fail(parentPath + "/" + name, "\"prefab\" must be a template name");
            Prefab* p = engine_.assets().prefab(jPrefab->get<std::string>());
            if (!p) return fail(parentPath + "/" + name, "no template named \"" + jPrefab->get<std::string>() + "\"");
            failAt = jPrefab;
            // `depth` counts templates within templates, not levels of children, which pass it on
            // unchanged. This test also ends a template that contains itself, directly or through
            // another one.
            if (depth >= kMaxTemplateDepth)
                return fail(parentPath + "/" + name, "templates nest too deeply (more than " + std::to_string(kMaxTemplateDepth) +
                                                         " within each other, at \"" + jPrefab->get<std::string>() + "\")");
            ObjectId id;
            // The template is built in a context of its own, so the ids written in it go into that
            // context's table and not into this file's. The keys handled below are then applied on
            // top of the finished copy: they replace its tag, flag and transform, and add
            // components and children to those it brought.
            if (!buildTemplate(*p, parent, built, depth + 1, id, error)) return false;
            obj = engine_.get(id);
            if (!name.empty()) obj->name = name;
        } else {
            if (name.empty()) return fail(parentPath + "/?", "an object needs a \"name\"");
            // Counted before the object is made, so exactly kMaxObjects pass and the next one
            // fails. A template copy is not counted in this branch, because its root is counted
            // when the template's own object is built.
            if (++objects_ > SceneLoader::kMaxObjects)
                return fail(parentPath + "/" + name, "one load may make at most " + std::to_string(SceneLoader::kMaxObjects) +
                                                         " objects, templates included; this one makes more");
            obj = &engine_.createDetached(name);
            engine_.attach(*obj, parent);
            // Recorded as soon as it exists, a parent before its children, so that `built` is
            // complete even if a later step fails.
            built.push_back(obj->id());
        }
        std::string path = parentPath + "/" + obj->name;
        // The step keeps a view of the name, so the text is first copied into ownedNames_. The
        // object's own string may still change: the root of a template is renamed by the object
        // that uses the template.
        const PathStep pathStep = step(parentStep, ownedNames_.emplace_back(obj->name));
        failAt = &def;
        if (jId) {
            failAt = jId;
            if (!jId->is_string()) return fail(path, "\"id\" must be a text");
            const std::string& id = jId->get_ref<const std::string&>();
            // `obj` may be the root of a template copy. The id given here then names that root in
            // this file, apart from an id the template itself may have given it.
            if (!ctx.addId(id, obj->id())) return fail(path, "id \"" + id + "\" is used twice");
        }
        if (jTag) {
            failAt = jTag;
            if (!jTag->is_string()) return fail(path, "\"tag\" must be a text");
            obj->tag = jTag->get<std::string>();
        }
        if (jActive) {
            failAt = jActive;
            if (!jActive->is_boolean()) return fail(path, "\"active\" must be true or false");
            obj->initActive(jActive->get<bool>());
        }
        std::string err;
        if (jPos) {
            failAt = jPos;
            glm::vec3 p = obj->localPosition();
            if (!detail::vecFromJson<3>(*jPos, &p[0], err)) return fail(path, "position: " + err);
            obj->placeLocalPosition(p);
        }
        if (jRot) {
            failAt = jRot;
            glm::vec3 e;
            if (!detail::vecFromJson<3>(*jRot, &e[0], err)) return fail(path, "rotation: " + err);
            obj->placeLocalRotation(quatFromEulerDegrees(e));
        }
        if (jScale) {
            failAt = jScale;
            glm::vec3 s = obj->localScale();
            if (!detail::vecFromJson<3>(*jScale, &s[0], err)) return fail(path, "scale: " + err);
            obj->placeLocalScale(s);
        }
        if (jComps && !addComponents(*obj, *jComps, ctx, pathStep, error)) return false;
        if (jChildren) {
            if (!buildObjects(*jChildren, ctx, obj, built, pathStep, depth, error)) return false;
        }
        outId = obj->id();
        return true;
    }

    // As buildObject, from a plan: only what depends on the engine is looked up or checked here, in
    // the same order, so that a failure reads as it does from the checking builder.
    bool buildPlanned(const ObjectPlan& tree, uint32_t index, FileContext& ctx, GameObject* parent,
                      std::vector<ObjectId>& built, PathStep parentStep, int depth, ObjectId& outId, std::string& error) {
        const ObjectNode& plan = tree.objects[index];
        auto fail = [&](const nlohmann::json* at, const std::string& path, const std::string& what) {
            error = ctx.at(at) + ": " + path + ": " + what;
            return false;
        };
        // The object does not exist yet where this is used, so the name comes from the plan; for a
        // template copy without a name it is empty.
        auto here = [&] { return pathText(parentStep) + "/" + plan.name; };
        GameObject* obj = nullptr;
        if (plan.prefab) {
            // The key is shared between engines but the template behind it is this engine's, so
            // the lookup belongs to the build and not to the plan.
            auto* p = static_cast<Prefab*>(engine_.assets().find(*plan.prefabKey));
            if (!p) return fail(plan.prefab, here(), "no template named \"" + plan.prefabName + "\"");
            if (depth >= kMaxTemplateDepth)
                return fail(plan.prefab, here(),
                            "templates nest too deeply (more than " + std::to_string(kMaxTemplateDepth) +
                                " within each other, at \"" + plan.prefabName + "\")");
            ObjectId id;
            if (!buildTemplate(*p, parent, built, depth + 1, id, error)) return false;
            obj = engine_.get(id);
            if (!plan.name.empty()) obj->name = plan.name;
        } else {
            if (++objects_ > SceneLoader::kMaxObjects)
                return fail(plan.nameNode, here(),
                            "one load may make at most " + std::to_string(SceneLoader::kMaxObjects) +
                                " objects, templates included; this one makes more");
            obj = &engine_.createDetached(plan.name);
            engine_.attach(*obj, parent);
            built.push_back(obj->id());
        }
        engine_.reserveParts(*obj, plan.childCount, plan.componentCount);
        // The plan's name is the object's, but for a template copy that keeps its root's name.
        const PathStep path = step(parentStep, plan.name.empty() ? std::string_view(ownedNames_.emplace_back(obj->name))
                                                                  : std::string_view(plan.name));
        if (plan.id) {
            if (!ctx.addId(plan.idText, obj->id()))
                return fail(plan.id, pathText(path), "id \"" + plan.idText + "\" is used twice");
        }
        if (plan.tag) obj->tag = plan.tagText;
        if (plan.active >= 0) obj->initActive(plan.active == 1);
        if (plan.hasPosition) obj->placeLocalPosition(plan.position);
        if (plan.hasRotation) obj->placeLocalRotation(plan.rotation);
        if (plan.hasScale) obj->placeLocalScale(plan.scale);
        for (uint32_t k = 0; k < plan.componentCount; ++k) {
            const ComponentPlan& c = tree.components[plan.firstComponent + k];
            Component& ref = attachComponent(*obj, *c.type);
            if (c.enabled >= 0) ref.initEnabled(c.enabled == 1);
            pending_.push_back({&ref, c.def, &ctx, path, tree.fields.data() + c.firstField, c.fieldCount});
        }
        // Goes from sibling to sibling: the first child sits right after its parent, and a child's
        // `end` is the index of the next one. For an object at 0 with end 4 and children at 1 (end
        // 3) and 3 (end 4), the loop visits 1 and 3; the object at 2 is reached by the recursion
        // into 1.
        for (uint32_t child = index + 1; child < plan.end; child = tree.objects[child].end) {
            ObjectId id;
            if (!buildPlanned(tree, child, ctx, obj, built, path, depth, id, error)) return false;
        }
        outId = obj->id();
        return true;
    }

    Component& attachComponent(GameObject& o, const TypeInfo& info) { return engine_.addComponentTo(o, info); }

    // Attaches the listed components and queues them for applyFields. Field names and values are
    // not looked at yet, so an unknown field is reported after the objects have been built.
    // Components attached before a failure stay on the object.
    bool addComponents(GameObject& obj, const nlohmann::json& comps, FileContext& ctx, PathStep path,
                       std::string& error) {
        const nlohmann::json* failAt = &comps;
        auto fail = [&](const std::string& what) {
            error = ctx.at(failAt) + ": " + pathText(path) + ": " + what;
            return false;
        };
        if (!comps.is_array()) return fail("\"components\" must be a list");
        for (const auto& c : comps) {
            failAt = &c;
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                return fail("each component needs a \"type\"");
            const std::string type = c["type"].get<std::string>();
            const TypeInfo* info = TypeRegistry::instance().find(type);
            if (!info) return fail("unknown component type \"" + type + "\"");
            Component& ref = attachComponent(obj, *info);
            if (c.contains("enabled")) {
                if (!c["enabled"].is_boolean()) return fail(type + ".enabled must be true or false");
                ref.initEnabled(c["enabled"].get<bool>());
            }
            pending_.push_back({&ref, &c, &ctx, path});
        }
        return true;
    }

    // A layer adds root objects to a scene and extends objects of the files before it with more components
    // and children, so that parts of one scene can be kept in files of their own.
    bool buildLayer(const std::string& file, const std::shared_ptr<const nlohmann::json>& tree, FileContext& base,
                    std::vector<ObjectId>& built, std::string& error) {
        const nlohmann::json& root = *tree;
        FileContext& ctx = contexts_.emplace_back(&memory_, engine_, file, &root, tree);
        // Starting from the roots of the files before it lets this layer's "extend" paths reach
        // their objects. `ids` is still the layer's own table at this point, so a "#id" given as
        // an "extend" path finds objects of this layer.
        ctx.roots = base.roots;
        if (!root.is_object()) {
            error = file + ": a scene layer is an object with \"objects\" and/or \"extend\"";
            return false;
        }
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it.key() != "objects" && it.key() != "extend") {
                error = file + ": unknown key \"" + it.key() + "\"";
                return false;
            }
        // The roots added by this layer are those from `before` on, and they go back into `base`
        // for the layers after it: with 3 roots at the start and 2 added, indices 3 and 4 are
        // copied.
        size_t before = ctx.roots.size();
        if (root.contains("objects") && !buildObjects(root["objects"], ctx, nullptr, built, kTop, 0, error)) return false;
        for (size_t i = before; i < ctx.roots.size(); ++i) base.roots.push_back(ctx.roots[i]);
        // Handled after "objects", so that a layer can also extend objects it has just added.
        if (root.contains("extend")) {
            const auto& ext = root["extend"];
            if (!ext.is_array()) {
                error = file + ": \"extend\" must be a list";
                return false;
            }
            for (const auto& e : ext) {
                if (!e.is_object() || !e.contains("path") || !e["path"].is_string()) {
                    error = file + ": each \"extend\" entry needs a \"path\"";
                    return false;
                }
                for (auto it = e.begin(); it != e.end(); ++it)
                    if (it.key() != "path" && it.key() != "components" && it.key() != "children") {
                        error = file + ": extend " + e["path"].get<std::string>() + ": unknown key \"" + it.key() + "\"";
                        return false;
                    }
                std::string path = e["path"].get<std::string>();
                ObjectId id;
                std::string err;
                if (!ctx.resolveObject(path, id, err) || !engine_.get(id)) {
                    error = file + ": extend: " + err;
                    return false;
                }
                GameObject& target = *engine_.get(id);
                // The object's whole path, as one step below the top.
                const PathStep at = step(kTop, std::string_view(ownedNames_.emplace_back(target.path())).substr(1));
                if (e.contains("components") && !addComponents(target, e["components"], ctx, at, error)) return false;
                if (e.contains("children") && !buildObjects(e["children"], ctx, &target, built, at, 0, error)) return false;
            }
        }
        return true;
    }

    // References in any file of a scene reach the objects and ids of all its files.
    bool shareNames(std::vector<FileContext*> files, std::string& error) {
        std::vector<ObjectId> roots;
        // Kept in a deque, as the contexts hold a pointer to the table, which must not move when
        // another is added.
        IdMap& ids = sharedIds_.emplace_back(BuildAllocator<IdEntry>(&memory_));
        for (FileContext* f : files) {
            // A layer's list began as a copy of the roots before it, so the same root turns up in
            // several lists and is taken once, at its first place.
            for (ObjectId r : f->roots)
                if (std::find(roots.begin(), roots.end(), r) == roots.end()) roots.push_back(r);
            for (auto& [k, v] : f->idOrder) {
                auto [it, added] = ids.try_emplace(k, v);
                if (!added && it->second != v) {
                    error = f->file + ": id \"" + std::string(k) + "\" is used in another file of the scene too";
                    return false;
                }
            }
        }
        for (FileContext* f : files) {
            f->roots = roots;
            f->ids = &ids;
        }
        return true;
    }

    std::vector<FileContext*> layerContexts() {
        std::vector<FileContext*> out;
        for (auto& c : contexts_) out.push_back(&c);
        return out;
    }

    bool buildTemplate(const Prefab& prefab, GameObject* parent, std::vector<ObjectId>& built, int depth, ObjectId& outId,
                       std::string& error) {
        // FileContext keeps a reference to the file name, so the text made for a template without
        // a file has to be stored where it stays put until the build ends.
        const std::string& file = prefab.file.empty() ? ownedNames_.emplace_back("template " + prefab.name) : prefab.file;
        FileContext& ctx =
            contexts_.emplace_back(&memory_, engine_, file, prefab.file.empty() ? nullptr : prefab.definition.get(),
                                   prefab.definition);
        static const std::vector<std::string> inTemplate{"object"};  // a template file is {"prefab": NAME, "object": {...}}
        ctx.prefix = &inTemplate;
        if (!buildObject(*prefab.definition, ctx, parent, built, kTop, depth, outId, error)) return false;
        // buildObject leaves recording roots to its callers, so the root is added here; the paths
        // inside the template are walked from it.
        ctx.roots.push_back(outId);
        // Read now, because the object that uses the template may rename the root as soon as this
        // returns, long before the template's references are resolved.
        if (GameObject* root = engine_.get(outId)) ctx.templateRootName = root->name;
        return true;
    }

    // The second pass: fills the fields of the queued components in the order they were attached.
    // It must come after the last object is built, so that a reference may point forward in a
    // file. It stops at the first failure, with the fields before it already written.
    bool applyFields(std::string& error) {
        for (auto& p : pending_) {
            const TypeInfo& info = p.component->type();
            void* self = info.self(p.component);
            // May be null for a planned component too, when its plan has no fields at all. The
            // branch below then reads a definition that holds nothing but "type" and "enabled" and
            // finds nothing to set.
            if (p.fields) {
                for (const FieldPlan* fp = p.fields; fp != p.fields + p.fieldCount; ++fp) {
                    const FieldInfo* f = fp->info;
                    std::string err;
                    bool ok = true;
                    // Apply copies a value that was decoded in advance and reports no failure.
                    // Bind and Read can fail, for example on a reference to an object that does
                    // not exist, and leave the reason in `err`.
                    switch (fp->mode) {
                        case FieldPlan::Mode::Apply: f->apply(self, fp->decoded); break;
                        case FieldPlan::Mode::Bind: ok = f->bind(self, fp->decoded, *p.ctx, err); break;
                        case FieldPlan::Mode::Read: ok = f->fromJson(self, *fp->value, *p.ctx, err); break;
                    }
                    if (!ok) {
                        error = p.ctx->at(fp->value) + ": " + pathText(p.objectPath) + ": " + info.name + "." + f->name + ": " + err;
                        return false;
                    }
                }
                continue;
            }
            const nlohmann::json& def = *p.def;
            for (auto it = def.begin(); it != def.end(); ++it) {
                if (it.key() == "type" || it.key() == "enabled") continue;
                const FieldInfo* f = info.field(it.key());
                if (!f) {
                    error = p.ctx->at(&it.value()) + ": " + pathText(p.objectPath) + ": " + info.name + " has no field \"" +
                            it.key() + "\"";
                    return false;
                }
                std::string err;
                if (!f->fromJson(self, it.value(), *p.ctx, err)) {
                    error = p.ctx->at(&it.value()) + ": " + pathText(p.objectPath) + ": " + info.name + "." + it.key() + ": " + err;
                    return false;
                }
            }
            // Placed after the loop over the given fields, so that a wrong field is reported
            // before a missing one. Components with planned fields do not get here, as
            // compileComponents has tested their bindings.
            for (const auto& f : info.fields) {
                if (!f.required) continue;
                bool empty = !def.contains(f.name) || def[f.name].is_null() ||
                             (def[f.name].is_string() && def[f.name].get<std::string>().empty());
                if (empty) {
                    error = p.ctx->at(&def) + ": " + pathText(p.objectPath) + ": " + info.name + "." + f.name +
                            " is a binding that must be filled";
                    return false;
                }
            }
        }
        return true;
    }

    BuildMemory* memory() { return &memory_; }

private:
    Engine& engine_;
    BuildMemory memory_;  // before everything that uses it
    std::vector<PendingComponent> pending_;
    // A step leads back to its parent's step, so the path of an object, however deep, is kept as
    // one index.
    struct Step {
        PathStep parent;
        std::string_view name;  // in a plan, the file's tree or ownedNames_, all kept while the build lasts
    };
    std::vector<Step> steps_;
    std::deque<std::string> ownedNames_;  // names that are in no plan or tree (a deque: they stay put)
    std::deque<IdMap> sharedIds_;
    std::vector<std::shared_ptr<const ObjectPlan>> plans_;  // the plans this build follows
    std::deque<FileContext> contexts_;  // a deque: they stay put

    PathStep step(PathStep parent, std::string_view name) {
        steps_.push_back({parent, name});
        return static_cast<PathStep>(steps_.size() - 1);
    }
    // Climbs to the top and adds the names on the way back: with step 0 as "Hall" below kTop and
    // step 1 as "Lamp" below step 0, pathText(1) gives "/Hall/Lamp". kTop itself gives an empty
    // text.
    std::string pathText(PathStep s) const {
        if (s == kTop) return {};
        std::string text = pathText(steps_[static_cast<size_t>(s)].parent);
        text += '/';
        text += steps_[static_cast<size_t>(s)].name;
        return text;
    }
    std::size_t objects_ = 0;
};

}  // namespace

// Returns the setting before the call, so that a caller can put it back. Turning plans off leaves
// the cache as it is, and its entries are used again once they are turned on.
bool SceneLoader::useSharedPlans(bool on) { return gSharedPlans.exchange(on); }

// Makes "FILE:LINE" by reading the text again and looking for the place of `value` in it. If the
// file cannot be read or the place is not found, the bare file name comes back, so a message can
// be made either way. The line is that of the file as it now is on disk.
std::string SceneLoader::where(const std::string& file, const nlohmann::json& root, const nlohmann::json* value,
                               const std::vector<std::string>& prefix) {
    std::string text, why;
    if (readRegularFile(file, kMaxFileBytes, text, why) != ReadFileResult::Ok) return file;
    const int line = jsonLineOf(text, root, value, prefix);
    return line > 0 ? file + ":" + std::to_string(line) : file;
}

std::optional<SceneData> SceneLoader::read(const std::string& file, std::string& error) {
    auto tree = sharedJsonFile(file, error);
    if (!tree) return std::nullopt;
    return check(std::move(tree), file, error);
}

bool SceneLoader::readBuildList(const std::string& file, const std::string& assetsDir, std::vector<BuildEntry>& out,
                                std::string& error) {
    namespace fs = std::filesystem;
    // Parsed once per process like the scenes; the text is read again only to name a fault's line.
    std::shared_ptr<const nlohmann::json> tree = sharedJsonFile(file, error);
    if (!tree) return false;
    const nlohmann::json& j = *tree;
    auto at = [&](const nlohmann::json& v) { return where(file, j, &v); };
    if (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
        error = file + ": expected {\"scenes\": [{\"name\": ..., \"file\": ...}, ...]}";
        return false;
    }
    // Cleared once the top of the file has the right shape, so a failure before this leaves `out`
    // as it was. A fault in a later scene leaves the entries read before it.
    out.clear();
    for (const auto& s : j["scenes"]) {
        if (!s.is_object()) {
            error = at(s) + ": each scene is an object with a text \"name\" and \"file\"";
            return false;
        }
        for (auto it = s.begin(); it != s.end(); ++it)
            if (it.key() != "name" && it.key() != "file" && it.key() != "layers") {
                error = at(it.value()) + ": unknown key \"" + it.key() + "\" (a scene has \"name\", \"file\", \"layers\")";
                return false;
            }
        for (const char* key : {"name", "file"})
            if (!s.contains(key) || !s[key].is_string()) {
                // The line is that of the value if it has the wrong kind, or of the whole scene
                // entry if the key is missing.
                error = at(s.contains(key) ? s[key] : s) + ": each scene needs a text \"" + key + "\"";
                return false;
            }
        // An assetsDir of "assets" and a file of "a/b.json" are joined to "assets/a/b.json".
        // Joined this way, an absolute path in the list replaces assetsDir; the same holds for the
        // layers below.
        BuildEntry entry{s["name"].get<std::string>(), (fs::path(assetsDir) / s["file"].get<std::string>()).string(), {}};
        if (s.contains("layers")) {
            const auto& layers = s["layers"];
            if (!layers.is_array()) {
                error = at(layers) + ": \"layers\" of " + entry.name + " must be a list of files";
                return false;
            }
            for (const auto& l : layers) {
                if (!l.is_string()) {
                    error = at(l) + ": \"layers\" of " + entry.name + " must be a list of files";
                    return false;
                }
                entry.layers.push_back((fs::path(assetsDir) / l.get<std::string>()).string());
            }
        }
        out.push_back(std::move(entry));
    }
    return true;
}

// Makes a new tree at each call, so plans compiled for it serve builds from this tree alone and
// expire with it. `file` is not opened to get the content; it names the source in messages and is
// read when a line is looked for.
std::optional<SceneData> SceneLoader::parse(const std::string& text, const std::string& file, std::string& error) {
    auto tree = std::make_shared<nlohmann::json>();
    std::string why;
    if (!readJson(text, *tree, why)) {
        error = file + ": not valid JSON: " + why;
        return std::nullopt;
    }
    return check(std::move(tree), file, error);
}

// Looks at the top level alone: the keys, "ambient" and "skybox". Whether "objects" is a list, and
// what is in it, is found out in build. "scene" is accepted but not read here. The skybox is
// looked up in engine_, so the result goes with this loader's engine.
std::optional<SceneData> SceneLoader::check(std::shared_ptr<const nlohmann::json> tree, const std::string& file,
                                            std::string& error) {
    SceneData d;
    d.file = file;
    d.tree = std::move(tree);
    const nlohmann::json& root = *d.tree;
    if (!root.is_object() || !root.contains("objects")) {
        error = file + ": a scene file is an object with a list \"objects\"";
        return std::nullopt;
    }
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != "objects" && it.key() != "scene" && it.key() != "ambient" && it.key() != "skybox") {
            error = file + ": unknown key \"" + it.key() + "\"";
            return std::nullopt;
        }
    }
    std::string err;
    if (root.contains("ambient")) {
        Color c;
        if (!detail::vecFromJson<4>(root["ambient"], &c[0], err)) {
            error = file + ": ambient: " + err;
            return std::nullopt;
        }
        d.ambient = c;
    }
    if (root.contains("skybox")) {
        if (!root["skybox"].is_string() || !engine_.assets().material(root["skybox"].get<std::string>())) {
            error = file + ": skybox: no such material";
            return std::nullopt;
        }
        d.skybox = engine_.assets().material(root["skybox"].get<std::string>());
    }
    return d;
}

// Checks no more than that the file gives a tree; the shape of the layer is tested when buildLayer
// reaches it. Layers are built in the order they were added, so a layer can extend objects of
// those added before it.
bool SceneLoader::readLayer(SceneData& data, const std::string& file, std::string& error) {
    auto root = sharedJsonFile(file, error);
    if (!root) return false;
    data.layers.emplace_back(file, std::move(root));
    return true;
}

// Runs the steps in the order they depend on each other: the main file, the layers in turn, the
// shared names, and the fields last. On failure the objects made so far are left to the caller
// through `built`.
bool SceneLoader::build(const SceneData& data, GameObject* parent, std::vector<ObjectId>& built, std::string& error) {
    Builder b(engine_);
    // Declared after `b`, so it is destroyed first: its id tables live in memory that `b` owns.
    FileContext ctx(b.memory(), engine_, data.file, &data.root(), data.tree);
    if (!b.buildObjects(data.root()["objects"], ctx, parent, built, kTop, 0, error)) return false;
    if (!data.layers.empty()) {
        size_t templates = b.layerContexts().size();
        for (const auto& [file, root] : data.layers)
            if (!b.buildLayer(file, root, ctx, built, error)) return false;
        std::vector<FileContext*> files{&ctx};
        auto all = b.layerContexts();
        files.insert(files.end(), all.begin() + static_cast<long>(templates), all.end());
        if (!b.shareNames(files, error)) return false;
    }
    return b.applyFields(error);
}

// Makes one copy of a template without a scene file around it. The root's id is not returned
// separately: it is the first one appended to `built`, because an object is recorded before its
// children.
bool SceneLoader::buildPrefab(const Prefab& prefab, GameObject* parent, std::vector<ObjectId>& built,
                              std::string& error) {
    Builder b(engine_);
    ObjectId root;
    if (!b.buildTemplate(prefab, parent, built, 0, root, error)) return false;
    if (!b.applyFields(error)) return false;
    return true;
}

}  // namespace stopline
