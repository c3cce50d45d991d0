// World poses are kept between reads and worked out anew only when something above or at an object
// changed. Whatever way a pose is written, a read must give, bit for bit, what a walk from the root
// gives, and an object's world stamp must change exactly when its pose was worked out anew.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <unordered_set>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include <gtest/gtest.h>

#include "test_world.h"

namespace stopline::testing {
namespace {

struct Pose {
    glm::mat4 matrix;
    glm::quat rotation;
    glm::vec3 scale;
    glm::vec3 position;
};

// Compares bytes rather than values, so 0.0 and -0.0 differ although == calls them equal, and a
// NaN matches an identical NaN. Only fit for types without padding, such as the packed float types
// of glm used here.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Chosen over the template for a Pose because a plain function wins on an equal match. Going
// member by member keeps any padding between them out of the comparison.
bool sameBits(const Pose& a, const Pose& b) {
    return sameBits(a.matrix, b.matrix) && sameBits(a.rotation, b.rotation) && sameBits(a.scale, b.scale) &&
           sameBits(a.position, b.position);
}

// The pose composed from the root down, from nothing but the local values and the parents.
Pose walkFromRoot(const GameObject& o) {
    std::vector<const GameObject*> chain;  // o first, the root last
    for (const GameObject* x = &o; x; x = x->parent()) chain.push_back(x);
    Pose p{};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const GameObject& x = **it;
        const glm::mat4 local = glm::translate(glm::mat4(1), x.localPosition()) * glm::toMat4(x.localRotation()) *
                                glm::scale(glm::mat4(1), x.localScale());
        // The root takes its local values as they are. Multiplying them by an identity first could
        // alter bits, such as turning -0.0 into 0.0, and the comparison would then fail on a
        // harmless difference.
        if (it == chain.rbegin()) {
            p = {local, x.localRotation(), x.localScale(), x.localPosition()};
        } else {
            // The position must come before the matrix is extended, since it is the parent's
            // matrix that carries the local position into the world. Scale is multiplied per
            // component and takes no account of rotation, as lossyScale() is expected to do.
            p.position = glm::vec3(p.matrix * glm::vec4(x.localPosition(), 1));
            p.matrix = p.matrix * local;
            p.rotation = p.rotation * x.localRotation();
            p.scale = p.scale * x.localScale();
        }
    }
    return p;
}

// What the object says, one read at a time.
Pose readPose(const GameObject& o) {
    Pose p;
    // Position is asked for first, while nothing else has yet refreshed the object, so a position
    // served from an old pose can't be hidden by an earlier matrix read.
    p.position = o.position();
    p.matrix = o.worldMatrix();
    p.rotation = o.rotation();
    p.scale = o.lossyScale();
    return p;
}

const char* kScene = R"({"objects": [
    {"name": "root", "position": [1, 2, 3], "rotation": [10, 20, 30], "scale": [2, 2, 2], "children": [
        {"name": "a", "position": [0.3, -1.7, 4.1], "rotation": [0, 45, 0], "scale": [1, 0.5, 3], "children": [
            {"name": "a1", "position": [1, 0, 0]},
            {"name": "a2", "position": [0, 2, 0], "rotation": [5, 0, 0], "children": [
                {"name": "deep", "position": [0.1, 0.2, 0.3], "rotation": [0, 0, 33], "scale": [1.5, 1.5, 1.5]}
            ]}
        ]},
        {"name": "b", "position": [-2, 0, 7]},
        {"name": "bit", "prefab": "bit", "position": [0, 3, 0]}
    ]},
    {"name": "other", "position": [40, 0, -5], "rotation": [0, 90, 0], "children": [
        {"name": "c", "position": [0, 1, 0]}
    ]}
]})";

const char* kBit = R"({"prefab": "bit", "object": {"name": "Bit", "position": [0, 0, 1], "rotation": [0, 30, 0],
    "children": [{"name": "Tip", "position": [0, 0, 2], "rotation": [12, 0, 0], "scale": [1, 2, 1]}]}})";

// Paths as they are before a change. Each list holds an object and everything beneath it, which is
// what has to be worked out anew when that object's local values change.
const std::vector<std::string> kUnderA = {"/root/a", "/root/a/a1", "/root/a/a2", "/root/a/a2/deep"};
const std::vector<std::string> kUnderRoot = {"/root",       "/root/a", "/root/a/a1", "/root/a/a2", "/root/a/a2/deep",
                                             "/root/b",     "/root/bit", "/root/bit/Tip"};

std::vector<GameObject*> allObjects(Engine& e) {
    std::vector<GameObject*> out;
    // The pointers are good only until an object is destroyed, so the test collects them again
    // after each change and recognises objects by id.
    e.forEachObject([&](GameObject& o) { out.push_back(&o); });
    return out;
}

// The objects' depth in their tree, for reading the deepest first.
int depthOf(const GameObject& o) {
    int d = 0;
    for (const GameObject* x = o.parent(); x; x = x->parent()) ++d;
    return d;
}

// Two records are checked separately. The set calls and setParent put the object itself, not its
// children, on the list of moved objects; the place calls change the pose without an entry there.
// Either way the object and all beneath it must be worked out anew, unless the values written are
// the ones already held.
TEST(WorldPose, EveryWayOfWritingReadsAsAFreshWalkFromTheRoot) {
    struct Case {
        const char* what;
        std::function<void(TestWorld&)> change;
        // Named by the old paths and turned into ids before the change runs, because a new parent
        // gives an object a new path. The moved objects below are named by their new paths for the
        // same reason.
        std::vector<std::string> reworked;  // before the change: the objects whose pose is worked out anew
        std::vector<std::string> moves;     // after the change: the objects recorded as moved
    };
    // The return type is spelled out because a lambda would otherwise deduce a plain GameObject
    // and try to copy it instead of handing back the one in the scene.
    auto o = [](TestWorld& w, const char* path) -> GameObject& { return w.obj(path); };
    const std::vector<Case> cases = {
        {"nothing", [](TestWorld&) {}, {}, {}},
        {"a local position set", [&](TestWorld& w) { o(w, "/root/a").setLocalPosition({5, 6, 7}); }, kUnderA, {"/root/a"}},
        {"a local rotation set", [&](TestWorld& w) { o(w, "/root").setLocalRotation(quatFromEulerDegrees({0, 0, 90})); },
         kUnderRoot, {"/root"}},
        {"a local scale set", [&](TestWorld& w) { o(w, "/root/a/a2").setLocalScale({3, 1, 1}); },
         {"/root/a/a2", "/root/a/a2/deep"}, {"/root/a/a2"}},
        {"a local position placed", [&](TestWorld& w) { o(w, "/root/a/a2").placeLocalPosition({-1, 0, 0}); },
         {"/root/a/a2", "/root/a/a2/deep"}, {}},
        {"a local rotation placed", [&](TestWorld& w) { o(w, "/root/a").placeLocalRotation(quatFromEulerDegrees({30, 0, 0})); },
         kUnderA, {}},
        {"a local scale placed", [&](TestWorld& w) { o(w, "/root/a/a2/deep").placeLocalScale(glm::vec3(0.25f)); },
         {"/root/a/a2/deep"}, {}},
        {"a world position set deep down", [&](TestWorld& w) { o(w, "/root/a/a2/deep").setPosition({9, 9, 9}); },
         {"/root/a/a2/deep"}, {"/root/a/a2/deep"}},
        {"a world rotation set", [&](TestWorld& w) { o(w, "/root/a").setRotation(quatFromEulerDegrees({0, 10, 0})); },
         kUnderA, {"/root/a"}},
        {"a world pose set", [&](TestWorld& w) { o(w, "/root/a/a2").setWorldPose({2, 2, 2}, quatFromEulerDegrees({0, 200, 0})); },
         {"/root/a/a2", "/root/a/a2/deep"}, {"/root/a/a2"}},
        {"Euler angles set", [&](TestWorld& w) { o(w, "/root/b").setEulerAngles({0, 15, 0}); }, {"/root/b"}, {"/root/b"}},
        {"a root placed in the world", [&](TestWorld& w) { o(w, "/other").setPosition({-4, 0, 1}); },
         {"/other", "/other/c"}, {"/other"}},
        {"the same values written again",
         [&](TestWorld& w) {
             // Equal values leave the poses and stamps alone, yet the two set calls still record
             // /root/a and /root as moved. The placed rotation adds no entry of its own.
             GameObject& a = o(w, "/root/a");
             a.setLocalPosition(glm::vec3(a.localPosition()));
             a.placeLocalRotation(glm::quat(a.localRotation()));
             o(w, "/root").setLocalScale(glm::vec3(o(w, "/root").localScale()));
         },
         {}, {"/root/a", "/root"}},
        {"the root moved, a leaf read, the root moved again",
         [&](TestWorld& w) {
             // The reads between the two moves leave part of the tree fresh and part possibly
             // still stale. The second move must reach the fresh part again, including below
             // objects that were never read in between.
             o(w, "/root").setLocalPosition({0, 0, 1});
             (void)o(w, "/root/a/a2/deep").worldMatrix();
             (void)o(w, "/root/b").position();
             o(w, "/root").setLocalPosition({0, 0, 2});
         },
         kUnderRoot, {"/root"}},
        {"a child moved, then its parent, before any read",
         [&](TestWorld& w) {
             // When the parent changes, a2 is already out of date. Marking must not stop for the
             // whole tree on meeting it, because its sibling a1 is still fresh and has to be
             // reached too.
             o(w, "/root/a/a2").placeLocalPosition({0, 4, 0});
             o(w, "/root/a").placeLocalPosition({0, 0, 0});
         },
         kUnderA, {}},
        {"put under another parent", [&](TestWorld& w) { o(w, "/root/a/a2").setParent(&o(w, "/other/c")); },
         {"/root/a/a2", "/root/a/a2/deep"}, {"/other/c/a2"}},
        {"put under another parent, keeping its world pose",
         [&](TestWorld& w) { o(w, "/root/a/a2").setParent(&o(w, "/other"), true); },
         {"/root/a/a2", "/root/a/a2/deep"}, {"/other/a2"}},
        {"made a root", [&](TestWorld& w) { o(w, "/root/a").setParent(nullptr); }, kUnderA, {"/a"}},
        {"put under another parent, then the new parent moved",
         [&](TestWorld& w) {
             // Reading deep under its new parent makes it fresh there, so the turn of b only
             // reaches it if the new link is followed. b is placed and leaves no entry; a2 is
             // listed because of setParent.
             o(w, "/root/a/a2").setParent(&o(w, "/root/b"));
             (void)o(w, "/root/b/a2/deep").position();
             o(w, "/root/b").placeLocalRotation(quatFromEulerDegrees({0, 0, 45}));
         },
         {"/root/a/a2", "/root/a/a2/deep", "/root/b"}, {"/root/b/a2"}},
        {"a parent hidden and its child shown", [&](TestWorld& w) {
             // Showing and hiding changes no local value and no parent, so neither a stamp nor the
             // list of moved objects may change.
             o(w, "/root/a").hide();
             o(w, "/root/a/a2").hide();
             o(w, "/root/a/a2").show();
         }, {}, {}},
        {"a parent destroyed",
         [&](TestWorld& w) {
             w.engine().destroy(o(w, "/root/a"));
             w.frames(1);
         },
         {}, {}},
        {"a child taken out, then its old parent destroyed and moved",
         [&](TestWorld& w) {
             // Once a2 hangs under the root, neither the shift of a nor its destruction may touch
             // it. Its stamp changes all the same: keeping the world pose rewrites the local
             // values, and the pose is composed afresh from them.
             o(w, "/root/a/a2").setParent(&o(w, "/root"), true);
             o(w, "/root/a").placeLocalPosition({7, 7, 7});
             w.engine().destroy(o(w, "/root/a"));
             w.frames(1);
         },
         {"/root/a/a2", "/root/a/a2/deep"}, {"/root/a2"}},
        {"a template made under a read parent, then the parent moved",
         [&](TestWorld& w) {
             Prefab* p = w.engine().assets().prefab("bit");
             // A fatal assertion leaves only this lambda. The test still goes on to the checks for
             // the case, which then report further failures.
             ASSERT_NE(p, nullptr);
             ObjectRef made = w.engine().instantiate(*p, &o(w, "/root/a/a2"));
             ASSERT_TRUE(made.valid());
             (void)made->child(0)->position();
             o(w, "/root/a/a2").placeLocalScale({1, 1, 2});
         },
         {"/root/a/a2", "/root/a/a2/deep"}, {}},
        {"a template made at a place in the world",
         [&](TestWorld& w) {
             Prefab* p = w.engine().assets().prefab("bit");
             ASSERT_NE(p, nullptr);
             // A template made at a world place is recorded as moved, while one made under a
             // parent is not. The new objects have no earlier stamp, so only their poses are
             // checked.
             ASSERT_TRUE(w.engine().instantiate(*p, {3, 0, 3}, quatFromEulerDegrees({0, 60, 0})).valid());
         },
         {}, {"/Bit"}},
    };
    // The order of reading decides what is stale when a pose is asked for. Deepest first makes a
    // child bring its whole chain up to date; positions first leaves the later matrix, rotation
    // and scale reads to follow a position read.
    enum class Order { TopDown, DeepestFirst, PositionsFirst };
    for (const Case& c : cases) {
        for (Order order : {Order::TopDown, Order::DeepestFirst, Order::PositionsFirst}) {
            SCOPED_TRACE(std::string(c.what) + ", read " +
                         (order == Order::TopDown ? "top down" : order == Order::DeepestFirst ? "deepest first" : "positions first"));
            // A new world for each case and order, since a change can destroy or rename objects
            // and the reads themselves refresh the poses.
            TestWorld w({{"S", kScene}}, "", {{"bit", kBit}});
            w.load("S");
            Engine& e = w.engine();
            // Every pose read once and right before the change, as a frame would have left them.
            struct Before {
                // An id rather than a pointer, because the change may destroy the object before
                // the entry is looked up again.
                ObjectId id;
                uint64_t stamp;
                Pose pose;
            };
            std::vector<Before> before;
            for (GameObject* x : allObjects(e)) {
                // Also brings the pose up to date, so the stamp stored next belongs to a pose that
                // holds. A stamp taken from a stale object could change later without the case
                // being the cause.
                ASSERT_TRUE(sameBits(readPose(*x), walkFromRoot(*x))) << "as loaded: " << x->path();
                before.push_back({x->id(), x->worldStamp(), readPose(*x)});
            }
            std::unordered_set<ObjectId> reworked;
            for (const std::string& p : c.reworked) reworked.insert(w.obj(p).id());
            // Drops whatever was recorded before this point, so that the list compared below holds
            // the moves of this case alone.
            e.clearMoved();
            c.change(w);

            const std::set<std::string> expectedMoves(c.moves.begin(), c.moves.end());
            std::set<std::string> moves;
            // An id on the list may belong to an object destroyed since, for which get() gives
            // null; such entries are skipped. The set also folds repeated entries for one object
            // into one.
            for (ObjectId id : e.movedObjects())
                if (GameObject* m = e.get(id)) moves.insert(m->path());
            EXPECT_EQ(moves, expectedMoves) << "the objects recorded as moved";

            std::vector<GameObject*> now = allObjects(e);
            if (order == Order::DeepestFirst)
                std::stable_sort(now.begin(), now.end(), [](auto* x, auto* y) { return depthOf(*x) > depthOf(*y); });
            if (order == Order::PositionsFirst)
                for (GameObject* x : now) (void)x->position();
            // The first reads after the change, where stale poses get worked out. worldPose() is
            // asked last and must agree with the separate reads bit for bit.
            for (GameObject* x : now) {
                const Pose read = readPose(*x);
                EXPECT_TRUE(sameBits(read, walkFromRoot(*x))) << x->path();
                const GameObject::WorldPose wp = x->worldPose();
                EXPECT_TRUE(sameBits(wp.position, read.position) && sameBits(wp.rotation, read.rotation) &&
                            sameBits(wp.scale, read.scale))
                    << x->path() << ": worldPose() against the three reads";
            }
            // A second pass, begun only when each object has been read, so it also shows that
            // bringing one object up to date doesn't give a new stamp to another.
            for (GameObject* x : now) {
                const uint64_t stamp = x->worldStamp();
                EXPECT_TRUE(sameBits(readPose(*x), walkFromRoot(*x))) << x->path() << ": read a second time";
                EXPECT_EQ(x->worldStamp(), stamp) << x->path() << ": a pose that holds keeps its stamp";
                auto was = std::find_if(before.begin(), before.end(), [&](const Before& b) { return b.id == x->id(); });
                if (was == before.end()) continue;  // made by the change
                const bool worked = reworked.count(x->id()) > 0;
                // Checked in both directions: a stamp that stays after a needed rework would let
                // its users keep old results, and one that changes without need would make them
                // repeat work.
                EXPECT_EQ(stamp != was->stamp, worked) << x->path() << ": the stamp changes exactly when worked out anew";
                if (!worked) {
                    EXPECT_TRUE(sameBits(readPose(*x), was->pose)) << x->path() << ": untouched, yet moved";
                }
            }
        }
    }
}

// Signed zeros, mirrored and flattened scales, a turn that is not of unit length and values far from
// 1 come out of the composition as they come out of glm's own products, bit for bit.
TEST(WorldPose, AwkwardValuesComposeAsTheWalkFromTheRootDoes) {
    TestWorld w({{"S", R"({"objects": [
        {"name": "mirror", "position": [-0.0, 0.0, -0.0], "scale": [-1, 1, -0.0], "children": [
            {"name": "flat", "position": [3, -0.0, 1e-30], "rotation": [0, 180, 0], "scale": [0, 2, -3], "children": [
                {"name": "far", "position": [1e30, -1e-38, 7], "rotation": [-90, 45, 180], "scale": [1e20, -1e-20, 1]}
            ]}
        ]}
    ]})"}});
    w.load("S");
    GameObject& flat = w.obj("/mirror/flat");
    // Set in code because angles in the scene would yield a unit quaternion. This one has length
    // sqrt(4.25), about 2.06, so a composition that normalises it would differ from the walk. The
    // -0.0 must also survive.
    flat.placeLocalRotation(glm::quat(2.0f, -0.0f, 0.5f, 0.0f));
    // 1e-40 lies below the smallest normal float, so code that flushes such values to zero would
    // show here.
    w.obj("/mirror").placeLocalPosition({-0.0f, 1e-40f, -5.0f});
    for (const char* path : {"/mirror", "/mirror/flat", "/mirror/flat/far"}) {
        const GameObject& o = w.obj(path);
        // The signs of zeros count as well: far's world scale in x is -1 * 0 * 1e20, which is
        // -0.0, and the byte comparison would reject a plain 0.0.
        EXPECT_TRUE(sameBits(walkFromRoot(o), readPose(o))) << path;
    }
}

}  // namespace
}  // namespace stopline::testing
