// How levels are built and ended: from the plans made once per process for each file (on any
// thread) exactly as from the files themselves, and every object and component of an engine in its
// arena, all of it ended and given back when the engine ends.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>
#include <variant>

#include "app/autopilot_levels.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/scene/object_arena.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/event_binding.h"
#include "test_components.h"
#include "test_world.h"

namespace stopline {

// A component that counts its instances, with heap memory of its own that only its destructor frees.
class BuildTestCounted : public Component {
public:
    STOPLINE_TYPE_NAME(BuildTestCounted);
    static inline int alive = 0;
    static inline int destroyed = 0;  // onDestroy calls
    std::string label = std::string(40, 'x');
    BuildTestCounted() { ++alive; }
    ~BuildTestCounted() override { --alive; }
    void onDestroy() override { ++destroyed; }
};
STOPLINE_COMPONENT(BuildTestCounted) { t.field("label", &BuildTestCounted::label); }

// A record of fields that reach an object and an asset, beside one that reaches neither.
struct PlanProbeSpot {
    ObjectRef at;
    float weight = 0;
    Material* paint = nullptr;
    static const char* recordName() { return "PlanProbeSpot"; }
    static void describe(RecordBuilder<PlanProbeSpot>& b) {
        b.field("at", &PlanProbeSpot::at).field("weight", &PlanProbeSpot::weight).field("paint", &PlanProbeSpot::paint);
    }
};

// Every kind of field a build decodes once and resolves in each engine.
class PlanProbe : public Component {
public:
    STOPLINE_TYPE_NAME(PlanProbe);
    ObjectRef target;
    CompRef<PlanProbe> peer;
    Material* material = nullptr;
    Sprite* sprite = nullptr;
    Prefab* copy = nullptr;
    std::vector<ObjectRef> targets;
    RefList<CompRef<PlanProbe>> peers;
    std::vector<Material*> materials;
    PlanProbeSpot spot;
    std::vector<PlanProbeSpot> spots;
    EventList events;
    std::string label;
    float speed = 0;
    void poke() {}
};
STOPLINE_COMPONENT(PlanProbe) {
    t.field("target", &PlanProbe::target)
        .field("peer", &PlanProbe::peer)
        .field("material", &PlanProbe::material)
        .field("sprite", &PlanProbe::sprite)
        .field("copy", &PlanProbe::copy)
        .field("targets", &PlanProbe::targets)
        .field("peers", &PlanProbe::peers)
        .field("materials", &PlanProbe::materials)
        .field("spot", &PlanProbe::spot)
        .field("spots", &PlanProbe::spots)
        .field("events", &PlanProbe::events)
        .field("label", &PlanProbe::label)
        .field("speed", &PlanProbe::speed);
    t.op("poke", &PlanProbe::poke);
}

namespace testing {
namespace {

// ---- what a level is once built ----

std::string bits(const float* f, int n) {
    std::string out;
    char buf[12];
    for (int i = 0; i < n; ++i) {
        uint32_t u;
        std::memcpy(&u, &f[i], 4);
        std::snprintf(buf, sizeof buf, "%08x ", u);
        out += buf;
    }
    return out;
}

std::string valueText(const Value& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return "null";
            else if constexpr (std::is_same_v<T, bool>) return x ? "true" : "false";
            else if constexpr (std::is_same_v<T, int>) return std::to_string(x);
            else if constexpr (std::is_same_v<T, float>) return bits(&x, 1);
            else if constexpr (std::is_same_v<T, std::string>) return "\"" + x + "\"";
            else if constexpr (std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3> || std::is_same_v<T, glm::vec4>)
                return "(" + bits(&x[0], T::length()) + ")";
            else if constexpr (std::is_same_v<T, ObjectId>) return "#" + std::to_string(x.index) + "." + std::to_string(x.generation);
            else if constexpr (std::is_same_v<T, AssetRef>)  // each engine has copies of its own: the name
                return std::string(assetKindName(x.kind)) + ":" + (x.asset ? x.asset->name : "none");
            else if constexpr (std::is_same_v<T, RecordRef>) {
                std::string out = "{";
                for (const FieldInfo& f : x.info->fields) out += f.name + "=" + valueText(f.get(x.ptr)) + " ";
                return out + "}";
            } else {
                std::string out = "[";
                for (const Value& item : *x) out += valueText(item) + " ";
                return out + "]";
            }
        },
        v.v);
}

// Every object in hierarchy order with its id, tag, flags and world pose, and every field of every
// component: two engines that built the same level the same way give the same text.
std::string describe(Engine& e) {
    std::ostringstream out;
    e.forEachObject([&](GameObject& o) {
        const glm::vec3 p = o.position(), s = o.lossyScale();
        const glm::quat q = o.rotation();
        const float r[4] = {q.w, q.x, q.y, q.z};
        out << o.path() << " #" << o.id().index << "." << o.id().generation << " tag=" << o.tag << " scene=" << o.scene()
            << " active=" << o.activeSelf() << o.activeInHierarchy() << " at " << bits(&p[0], 3) << bits(r, 4)
            << bits(&s[0], 3) << "\n";
        for (const auto& c : o.components()) {
            const TypeInfo& t = c->type();
            out << "  " << t.name << " on=" << c->enabled() << c->isActiveAndEnabled();
            for (const FieldInfo& f : t.fields) out << " " << f.name << "=" << valueText(f.get(t.self(c.get())));
            if (auto* probe = dynamic_cast<PlanProbe*>(c.get()))  // an event shows its target only here
                for (const EventBinding& ev : probe->events)
                    out << " event->#" << ev.target.id().index << "." << ev.target.id().generation;
            out << "\n";
        }
    });
    return out.str();
}

// The first line where two descriptions part, or "" when they are the same.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool ha = static_cast<bool>(std::getline(ia, la)), hb = static_cast<bool>(std::getline(ib, lb));
        if (!ha && !hb) return "";
        if (!ha || !hb || la != lb) return "line " + std::to_string(line) + ":\n  " + la + "\n  " + lb;
    }
}

// A level as the autopilot starts it (the scene, its start hooks and the templates they copy), then
// two seconds of it driven.
std::string playBriefly(const LevelChoice& level) {
    AutoplayOptions o;
    o.assetsDir = STOPLINE_ASSET_DIR;
    LevelSession session(level, o);
    if (!session.started()) return "not started: " + session.error();
    std::string text = describe(session.engine());
    for (int i = 0; i < 120 && !session.finished(); ++i) session.runFrame();
    return text + "---- after two seconds\n" + describe(session.engine());
}

// The checking builder reads every object from its JSON; the shared plans are made once and followed
// by every later build, on any thread. A level built either way is the same, object for object and
// field for field, at its start and after two seconds of driving.
TEST(SharedPlans, ALevelFollowingThePlansIsTheLevelBuiltFromItsFiles) {
    const LevelChoice levels[] = {{LevelGroup::School, 3}, {LevelGroup::Parking, 5}, {LevelGroup::OneTouch, 2}};
    for (const LevelChoice& level : levels) {
        const std::string name = levelName(level);
        const bool before = SceneLoader::useSharedPlans(false);
        const std::string fromFiles = playBriefly(level);
        SceneLoader::useSharedPlans(true);
        ASSERT_EQ(fromFiles.rfind("not started", 0), std::string::npos) << fromFiles;
        EXPECT_GT(fromFiles.size(), 100000u) << name << ": the whole level is described";
        EXPECT_EQ(firstDifference(playBriefly(level), fromFiles), "") << name << ", following the plans";
        EXPECT_EQ(firstDifference(playBriefly(level), fromFiles), "") << name << ", following them again";
        std::string a, b;
        std::thread ta([&] { a = playBriefly(level); }), tb([&] { b = playBriefly(level); });
        ta.join();
        tb.join();
        EXPECT_EQ(firstDifference(a, fromFiles), "") << name << ", on the first of two threads at once";
        EXPECT_EQ(firstDifference(b, fromFiles), "") << name << ", on the second of two threads at once";
        SceneLoader::useSharedPlans(before);
    }
}

// ---- small scenes, built either way ----

const char* kProbeAssets = R"({"textures": [{"name": "grain"}], "sprites": [{"name": "dot"}],
    "materials": [{"name": "red", "color": [1, 0, 0, 1]}, {"name": "blue", "texture": "grain"}]})";

// A template whose fields refer to its own objects, by path from its root's own name and by id.
const char* kCrate = R"({"prefab": "crate", "object": {"name": "Crate",
    "components": [{"type": "PlanProbe", "target": "Crate/Lid", "peer": "#lid", "material": "blue", "copy": "crate"}],
    "children": [{"name": "Lid", "id": "lid", "components": [{"type": "PlanProbe", "target": "Crate", "peers": ["Crate", "#lid"]}]}]}})";

// The scene "S" built in a fresh engine on `dir`, with or without the shared plans: its description, or
// "error: ..." with the loader's message.
std::string buildScene(const std::string& dir, bool plans) {
    const bool before = SceneLoader::useSharedPlans(plans);
    EngineConfig c;
    c.assetsDir = dir;
    c.recordTrace = false;
    std::string text, error;
    {
        Engine e(c);
        if (!e.loadAssets(error)) text = "error: " + error;
        else if (!e.loadSceneNow("S", error)) text = "error: " + error;
        else text = describe(e);
    }
    SceneLoader::useSharedPlans(before);
    return text;
}

// References to objects further down the file (by id, by path, to a component, in lists, records and
// events), template copies under a parent with references into them and out of them, every kind of
// asset name, and values that need no engine: the plans build what the checking builder builds, the
// first time (when they are made), again, and on two threads at once.
TEST(SharedPlans, AScenesReferencesAndTemplatesResolveAsFromItsFile) {
    const char* scene = R"({"objects": [
        {"name": "Early", "components": [{"type": "PlanProbe", "target": "#late", "peer": "Late", "label": "first", "speed": 3,
            "targets": ["#late", "Late/Child", null, "", "Holder/Box1/Lid"], "peers": ["#late", "Holder/Pointer"],
            "material": "red", "materials": ["red", "blue", null], "sprite": "dot", "copy": "crate",
            "spot": {"at": "#late", "weight": 2.5, "paint": "blue"}, "spots": [{"at": "Late/Child"}, {"weight": 1}],
            "events": [{"target": "#late", "component": "PlanProbe", "op": "poke"}, {"target": "Holder/Box2", "component": "PlanProbe", "op": "poke"}]}]},
        {"name": "Holder", "position": [1, 2, 3], "children": [
            {"name": "Box1", "prefab": "crate", "position": [0, 1, 0]},
            {"prefab": "crate", "id": "box2"},
            {"name": "Box2", "prefab": "crate"},
            {"name": "Pointer", "components": [{"type": "PlanProbe", "target": "Holder/Box2/Lid", "peer": "#box2"}]}]},
        {"name": "Late", "id": "late", "tag": "fail", "components": [{"type": "PlanProbe", "target": "Early", "enabled": false}],
         "children": [{"name": "Child", "active": false, "rotation": [0, 90, 0], "scale": [2, 2, 2],
                       "components": [{"type": "PlanProbe", "peer": "#box2", "targets": ["Holder/Crate/Lid"]}],
                       "children": [{"name": "Grand", "components": [{"type": "PlanProbe", "target": "Late/Child/Grand/Leaf"}],
                                     "children": [{"name": "Leaf", "id": "leaf"}]}]},
                      {"name": "Sibling", "components": [{"type": "PlanProbe", "target": "#leaf"}]}]}]})";
    TestWorld w({{"S", scene}}, kProbeAssets, {{"crate", kCrate}});
    const std::string dir = w.assetsDir().path().string();
    const std::string fromFile = buildScene(dir, false);
    ASSERT_EQ(fromFile.rfind("error", 0), std::string::npos) << fromFile;
    // The references did reach what they name (a null reference shows as an id of 0.0).
    EXPECT_NE(fromFile.find("event->#"), std::string::npos);
    EXPECT_EQ(firstDifference(buildScene(dir, true), fromFile), "") << "following the plans as they are made";
    EXPECT_EQ(firstDifference(buildScene(dir, true), fromFile), "") << "following them again";
    std::string a, b;
    std::thread ta([&] { a = buildScene(dir, true); }), tb([&] { b = buildScene(dir, true); });
    ta.join();
    tb.join();
    EXPECT_EQ(firstDifference(a, fromFile), "") << "on the first of two threads";
    EXPECT_EQ(firstDifference(b, fromFile), "") << "on the second of two threads";
}

// A name that is not there fails the build with the message, file and line the checking builder
// gives, whether the plan is made by this build or was made before.
TEST(SharedPlans, AMissingNameIsReportedAsFromItsFile) {
    struct Case {
        const char* component;  // the fields of a PlanProbe on the second of two objects
        const char* says;
    } cases[] = {
        {R"("material": "green")", R"(PlanProbe.material: no material named "green")"},
        {R"("sprite": "square")", R"(PlanProbe.sprite: no sprite named "square")"},
        {R"("copy": "barrel")", R"(PlanProbe.copy: no template named "barrel")"},
        {R"("materials": ["red", "green"])", R"(PlanProbe.materials: item 1: no material named "green")"},
        {R"("target": "#nowhere")", R"(PlanProbe.target: no object with id "nowhere")"},
        {R"("target": "First/Nothing")", R"(PlanProbe.target: no object at path "First/Nothing")"},
        {R"("peer": "#gone")", R"(PlanProbe.peer: no object with id "gone")"},
        {R"("targets": ["#first", "#gone"])", R"(PlanProbe.targets: item 1: no object with id "gone")"},
        {R"("spot": {"weight": 1, "at": "#gone"})", R"(PlanProbe.spot: at: no object with id "gone")"},
        {R"("spot": {"paint": "green"})", R"(PlanProbe.spot: paint: no material named "green")"},
        {R"("spots": [{}, {"paint": "green"}])", R"(PlanProbe.spots: item 1: paint: no material named "green")"},
        {R"("events": [{"target": "#gone", "component": "PlanProbe", "op": "poke"}])", R"(no object with id "gone")"},
        // Faults of the value itself: no plan is made and the reader names them.
        {R"("material": 5)", "expected the name of a material, found number"},
        {R"("events": [{"target": "#first", "component": "PlanProbe", "op": "shove"}])", "unknown operation PlanProbe.shove"},
        {R"("spot": {"depth": 1})", "unknown field depth of PlanProbeSpot"},
    };
    for (const Case& c : cases) {
        const std::string scene = std::string(R"({"objects": [{"name": "First", "id": "first"},
            {"name": "Second", "components": [{"type": "PlanProbe", )") + c.component + "}]}]}";
        TestWorld w({{"S", scene}}, kProbeAssets, {{"crate", kCrate}});
        const std::string dir = w.assetsDir().path().string();
        const std::string fromFile = buildScene(dir, false);
        EXPECT_NE(fromFile.find(c.says), std::string::npos) << c.component << "\n" << fromFile;
        EXPECT_NE(fromFile.find("s0.json:2: /Second: "), std::string::npos) << c.component << "\n" << fromFile;
        EXPECT_EQ(buildScene(dir, true), fromFile) << c.component << ", as the plan is made";
        EXPECT_EQ(buildScene(dir, true), fromFile) << c.component << ", from the plan made before";
    }
}

// ---- the arena ----

// Pieces of every size class, the large ones too, interleaved: aligned, apart from each other, and
// the ones given back handed out again instead of new memory.
TEST(ObjectArenaTest, PiecesAreAlignedApartAndReused) {
    const size_t sizes[] = {1, 15, 16, 17, 200, 416, 4095, 4096, 4097, 70000};
    ObjectArena arena;
    struct Piece {
        unsigned char* p;
        size_t size;
        unsigned char mark;
    };
    std::vector<Piece> pieces;
    auto fill = [&](int round) {
        for (int k = 0; k < 40; ++k)
            for (size_t size : sizes) {
                auto* p = static_cast<unsigned char*>(arena.allocate(size));
                ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % ObjectArena::kAlign, 0u) << size;
                const auto mark = static_cast<unsigned char>(pieces.size() * 7 + static_cast<size_t>(round));
                std::memset(p, mark, size);
                pieces.push_back({p, size, mark});
            }
    };
    auto check = [&](const char* when) {
        for (const Piece& piece : pieces)
            for (size_t i = 0; i < piece.size; ++i)
                if (piece.p[i] != piece.mark) {
                    ADD_FAILURE() << when << ": a piece of " << piece.size << " bytes was written over at " << i;
                    return;
                }
    };
    fill(0);
    check("after the first fill");
    EXPECT_EQ(arena.piecesInUse(), pieces.size());
    // Every other round of pieces goes back; as many again are taken: the small ones come from those
    // given back.
    std::vector<unsigned char*> givenBack;
    std::vector<Piece> kept;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i / std::size(sizes) % 2 == 0) {
            arena.release(pieces[i].p, pieces[i].size);
            if (pieces[i].size <= ObjectArena::kLargest) givenBack.push_back(pieces[i].p);
        } else {
            kept.push_back(pieces[i]);
        }
    }
    pieces = kept;
    const size_t before = pieces.size();
    for (int k = 0; k < 20; ++k)
        for (size_t size : sizes) {
            auto* p = static_cast<unsigned char*>(arena.allocate(size));
            if (size <= ObjectArena::kLargest) {
                EXPECT_NE(std::find(givenBack.begin(), givenBack.end(), p), givenBack.end()) << size << " bytes: new memory";
            }
            std::memset(p, 0xA5, size);
            pieces.push_back({p, size, 0xA5});
        }
    check("after the second fill");
    EXPECT_EQ(arena.piecesInUse(), before + 20 * std::size(sizes));
    for (const Piece& piece : pieces) arena.release(piece.p, piece.size);
    EXPECT_EQ(arena.piecesInUse(), 0u);
}

// Objects and components made while a level runs (template copies) and ended in it (destroyed) give
// their pieces back; when the engine ends every component is destroyed once and its own memory freed
// (the sanitizer build's leak check sees the labels), a component made outside any engine is deleted
// from the heap as usual.
TEST(ObjectArenaTest, AnEngineEndsEveryComponentAndKeepsNoPiece) {
    BuildTestCounted::alive = BuildTestCounted::destroyed = 0;
    int made = 0;
    {
        TestWorld w({{"S", R"({"objects": [{"name": "Root", "children": [
                          {"name": "A", "components": [{"type": "BuildTestCounted", "label": "a label longer than a short one"}]},
                          {"name": "B", "components": [{"type": "BuildTestCounted"}, {"type": "TestSequencer"}],
                           "children": [{"name": "C", "components": [{"type": "BuildTestCounted"}]}]}]}]})"}},
                    "", {{"copy", R"({"prefab": "copy", "object": {"name": "Copy", "components": [{"type": "BuildTestCounted"}],
                                      "children": [{"name": "Inner", "components": [{"type": "BuildTestCounted"}]}]}})"}});
        w.load("S");
        Engine& e = w.engine();
        made = BuildTestCounted::alive;
        EXPECT_EQ(made, 3);
        auto inUse = [&] {  // objects, their components and their lists of children and components
            size_t n = 0;
            e.forEachObject([&](GameObject& o) {
                n += 1 + o.components().size() + (o.children().capacity() > 0) + (o.components().capacity() > 0);
            });
            return n;
        };
        EXPECT_EQ(e.arena().piecesInUse(), inUse());
        const Prefab* copy = e.assets().prefab("copy");
        ASSERT_NE(copy, nullptr);
        for (int round = 0; round < 5; ++round) {
            std::vector<ObjectRef> copies;
            for (int i = 0; i < 10; ++i) copies.push_back(e.instantiate(*copy));
            made += 20;
            w.frames(1);
            EXPECT_EQ(e.arena().piecesInUse(), inUse()) << "round " << round << ", copies made";
            for (ObjectRef& c : copies) e.destroy(*c);
            w.frames(1);
            EXPECT_EQ(e.arena().piecesInUse(), inUse()) << "round " << round << ", copies destroyed";
            EXPECT_EQ(BuildTestCounted::destroyed, 20 * (round + 1));
        }
        e.destroy(w.obj("/Root/B"));
        w.frames(1);
        EXPECT_EQ(BuildTestCounted::alive, 1) << "B and C went with their object";
        EXPECT_EQ(e.arena().piecesInUse(), inUse());
    }
    EXPECT_EQ(BuildTestCounted::alive, 0) << "the engine's end destroyed every component";
    EXPECT_EQ(BuildTestCounted::destroyed, made);
    std::unique_ptr<Component> loose(new BuildTestCounted());
    EXPECT_EQ(BuildTestCounted::alive, 1);
    loose.reset();
    EXPECT_EQ(BuildTestCounted::alive, 0);
}

}  // namespace
}  // namespace testing
}  // namespace stopline
