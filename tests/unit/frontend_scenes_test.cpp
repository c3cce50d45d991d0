// The front end's scene data, checked against the real assets: every screen laid out and drawn,
// every button wired to a component that is there, and the menu's bindings in the shapes its
// components index them by.
#include <gtest/gtest.h>

#include "state/car_models.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frontend/cam_rotate_around.h"
#include "frontend/main_menu.h"
#include "frontend/pnlset.h"
#include "frontend/profile.h"
#include "platform/scene/engine.h"
#include "platform/services/pref_store.h"
#include "platform/ui/event_binding.h"
#include "platform/media/render_components.h"
#include "platform/scene/type_registry.h"
#include "platform/ui/ui_components.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

// An engine on the game's own assets, with its preference store in a temporary directory.
class GameAssets {
  public:
    // Static state outlives an engine, so it is reset before the new one is built and a test does
    // not start with what the last one left.
    GameAssets() {
        StaticRegistry::instance().resetAll();
        EngineConfig c;
        c.assetsDir = STOPLINE_ASSET_DIR;
        // Preferences go to the temporary directory, so each fixture starts with an empty store.
        c.dataDir = (data_.path() / "prefs").string();
        engine_ = std::make_unique<Engine>(c);
        std::string error;
        // EXPECT is used because a constructor cannot use ASSERT, which returns from the function
        // it stands in.
        EXPECT_TRUE(engine_->loadAssets(error)) << error;
    }
    Engine& engine() { return *engine_; }
    void load(const std::string& scene) {
        std::string error;
        // A failed ASSERT leaves only this method, and the calling test goes on, so callers that
        // need something from the scene check for it themselves.
        ASSERT_TRUE(engine_->loadSceneNow(scene, error)) << error;
    }
    GameObject& obj(const std::string& path) {
        GameObject* o = engine_->findByPath(path);
        // The method returns a reference and so cannot report a missing object with null; the
        // exception fails the test and names the path.
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }

  private:
    // Declared before the engine so that it is destroyed after it, and the directory is still
    // there while the engine shuts down.
    TempDir data_;
    std::unique_ptr<Engine> engine_;
};

// Visits the object itself first and then each child's whole subtree, passing over empty child
// references.
void forEachBelow(GameObject& o, const std::function<void(GameObject&)>& fn) {
    fn(o);
    for (int i = 0; i < o.childCount(); ++i)
        if (GameObject* c = o.child(i).get()) forEachBelow(*c, fn);
}

// Labels that the game fills while it runs: the player's name on the menu and the typed name.
const std::set<std::string> kFilledAtRunTime = {"/Canvas/MainPanel/ProfileButton/PlayerName",
                                                "/Canvas/SettingsPanel/ProfilePage/PlayerPage/NameBar/Text"};

class FrontendScene : public ::testing::TestWithParam<const char*> {};

TEST_P(FrontendScene, EveryUiObjectIsLaidOutAndShowsSomething) {
    GameAssets g;
    g.load(GetParam());
    int uiObjects = 0;
    for (ObjectId id : g.engine().sceneRoots()) {
        GameObject* root = g.engine().get(id);
        // Only roots that carry a Canvas are walked, so the 3D objects of a scene are not asked
        // for a RectTransform.
        if (!root || !root->getComponent<Canvas>()) continue;
        forEachBelow(*root, [&](GameObject& o) {
            ++uiObjects;
            EXPECT_NE(o.getComponent<RectTransform>(), nullptr) << o.path() << " has no RectTransform";
            if (auto* image = o.getComponent<Image>()) {
                EXPECT_NE(image->sprite(), nullptr) << o.path();
            }
            if (auto* text = o.getComponent<Text>()) {
                // These labels may be empty in the scene data, but their font size is still
                // checked below.
                if (!kFilledAtRunTime.count(o.path())) {
                    EXPECT_FALSE(text->text().empty()) << o.path();
                }
                EXPECT_GE(text->fontSize, 24) << o.path() << " is too small to read";
            }
            // When both anchors are the same point, sizeDelta alone gives the size. With anchors
            // apart the size also depends on the parent, so sizeDelta may rightly be zero.
            if (auto* rt = o.getComponent<RectTransform>(); rt && rt->anchorMin == rt->anchorMax) {
                EXPECT_GT(rt->sizeDelta.x * rt->sizeDelta.y, 0) << o.path() << " has no size";
            }
        });
    }
    // Without this the test would pass on a scene where no Canvas was found and nothing was
    // checked.
    EXPECT_GT(uiObjects, 3);
}

TEST_P(FrontendScene, EveryEventReachesAComponentOnItsTarget) {
    GameAssets g;
    g.load(GetParam());

    auto check = [&](GameObject& owner, const EventList& list, const char* what) {
        for (const EventBinding& e : list) {
            GameObject* target = e.target.get();
            // A missing target ends the check of this list only, since ASSERT returns from the
            // lambda; the other lists and objects are still checked.
            ASSERT_NE(target, nullptr) << owner.path() << " " << what << " " << e.operation;
            EXPECT_NE(target->getComponent(e.component), nullptr)
                << owner.path() << " " << what << ": no " << e.component << " on " << target->path();
        }
    };
    g.engine().forEachObject([&](GameObject& o) {
        if (auto* b = o.getComponent<Button>()) {
            EXPECT_FALSE(b->onClick.empty()) << o.path() << " is a button that does nothing";
            check(o, b->onClick, "onClick");
        }
        if (auto* p = o.getComponent<PointerTrigger>()) {
            check(o, p->onPointerDown, "onPointerDown");
            check(o, p->onPointerUp, "onPointerUp");
            check(o, p->onDrag, "onDrag");
        }
        // Triggers and input fields may have empty lists; only a button is required to have
        // something wired.
        if (auto* f = o.getComponent<InputField>()) check(o, f->onValueChanged, "onValueChanged");
    });
}

// Test names may hold only letters, digits and underscores, so the space in "Main Menu" is avoided
// by keeping four characters, as in Main or Spla. A new scene must differ within them.
INSTANTIATE_TEST_SUITE_P(Screens, FrontendScene, ::testing::Values("Splash", "Loading", "Main Menu"),
                         [](const auto& info) { return std::string(info.param).substr(0, 4); });

// The argument a button passes to one operation of its events.
int argOf(const ObjectRef& o, const std::string& op) {
    auto* b = o.getComponent<Button>();
    if (!b) return -1;
    for (const auto& e : b->onClick)
        if (e.operation == op && e.arg.is<int>()) return e.arg.as<int>();
    // No button, no such operation and an argument that is not an int all end in -1, which matches
    // none of the indices compared below.
    return -1;
}

bool isChildOf(const ObjectRef& child, const ObjectRef& parent) {
    // Only the direct parent counts, and an empty reference on either side gives false.
    return child && parent && child->parent() == parent.get();
}

class MenuData : public ::testing::Test {
  protected:
    void SetUp() override {
        g.load("Main Menu");
        menu = g.engine().findComponent<MainMenu>();
        ASSERT_NE(menu, nullptr);
    }
    GameAssets g;
    MainMenu* menu = nullptr;
};

TEST_F(MenuData, LevelButtonsPassTheirOwnIndexAndCarryTheirLocksAndMarkers) {
    GameObject* school = menu->D_School_Levels.get();
    ASSERT_NE(school, nullptr);
    // The size checks that guard an index loop are ASSERTs, because a short list would send the
    // loop past its end.
    ASSERT_EQ(school->childCount(), 10);
    for (int k = 0; k < 10; ++k) {
        ObjectRef b = school->child(k);
        EXPECT_EQ(argOf(b, "scholcarmode"), k);
        ASSERT_GE(b->childCount(), 1);
        EXPECT_EQ(b.child(0)->name, "Lock") << "the lock is the first child of " << b->path();
        // On an empty store only level 0 is open, with its lock hidden and its button enabled.
        EXPECT_EQ(b.child(0)->activeSelf(), k > 0);
        EXPECT_EQ(b.getComponent<Button>()->enabled(), k == 0);
    }
    ASSERT_EQ(menu->plaerbuttons.size(), 20);
    // One lock fewer than buttons, because level 0 has none. The lock of level k is therefore at k
    // - 1: entry 0 sits on button 1 and entry 18 on button 19.
    ASSERT_EQ(menu->lockbuttons.size(), 19);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(argOf(menu->plaerbuttons[k], "Levels"), k);
    for (int k = 1; k < 20; ++k) EXPECT_TRUE(isChildOf(menu->lockbuttons[k - 1], menu->plaerbuttons[k])) << k;

    // Driving: buttons of levels 11..14 with their locks, markers of levels 10..14.
    ASSERT_EQ(menu->plyedlevelsM3.size(), 9);
    // The nine entries of plyedlevelsM3 are of two kinds: 0 to 3 are buttons, 4 to 8 are markers.
    // The locks pair with the first four only.
    ASSERT_EQ(menu->lockbuttonsM3.size(), 4);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(argOf(menu->plyedlevelsM3[j], "scholcarmode"), 11 + j);
        EXPECT_TRUE(isChildOf(menu->lockbuttonsM3[j], menu->plyedlevelsM3[j])) << j;
    }
    // A marker has no level number of its own, so it is identified by the button it sits on: entry
    // 4 is on the button of level 10, entry 8 on that of level 14.
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(argOf(menu->plyedlevelsM3[4 + j]->parentRef(), "scholcarmode"), 10 + j)
            << "marker " << 4 + j;

    // One touch: locks of levels 1..4 sit on the buttons one place on; markers on levels 0..4.
    ASSERT_EQ(menu->lvltouchA.size(), 5);
    ASSERT_EQ(menu->lvltouchL.size(), 9);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(argOf(menu->lvltouchA[k], "Levels_one_Touch"), k);
    // Locks and markers share lvltouchL: entries 0 to 3 are locks and 4 to 8 markers. Entry 0 is
    // thus on button 1, while entry 4 is on button 0.
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(isChildOf(menu->lvltouchL[j], menu->lvltouchA[j + 1])) << j;
    for (int j = 0; j < 5; ++j) EXPECT_TRUE(isChildOf(menu->lvltouchL[4 + j], menu->lvltouchA[j])) << 4 + j;
}

TEST_F(MenuData, EachGarageCameraOrbitsTheCarItIsShownFor) {
    // The camera tables of the garage: forward entries 0..4, backward 5..9.
    const int carOf[10] = {1, 2, 3, 4, 0, 2, 1, 0, 4, 3};
    ASSERT_EQ(menu->cameras.size(), 10);
    // Each camera's target is compared with the place of the car the table names, so camera 0 must
    // orbit car 1 and camera 5 car 2.
    for (int k = 0; k < 10; ++k) {
        auto* cam = menu->cameras[k].getComponent<Cam_RotateAround>();
        ASSERT_NE(cam, nullptr) << k;
        ASSERT_TRUE(cam->target) << k;
        glm::vec3 car =
            g.obj("/GarageSet/Stand" + std::to_string(carOf[k]) + "/Car" + std::to_string(carOf[k]))
                .position();
        // Only x and z are compared, so the target may sit at another height than the car's own
        // origin.
        EXPECT_NEAR(cam->target->position().x, car.x, 1e-3) << "camera " << k;
        EXPECT_NEAR(cam->target->position().z, car.z, 1e-3) << "camera " << k;
        EXPECT_NE(menu->cameras[k].getComponent<Camera>(), nullptr);
    }
    for (auto* list : {&menu->costomiizecar, &menu->cartextures, &menu->garagrmusic})
        EXPECT_EQ(list->size(), 5);
}

TEST_F(MenuData, EveryPaintSetGivesEachCarItsOwnTextureOfThatSet) {
    // The materials of the five cars on display are the garage's five paint materials.
    Material* mats[5] = {menu->car1, menu->car2, menu->car3, menu->car4, menu->car5};
    for (int c = 0; c < 5; ++c) {
        ASSERT_NE(mats[c], nullptr);
        auto* r = g.obj("/GarageSet/Stand" + std::to_string(c) + "/Car" + std::to_string(c))
                      .getComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        // The renderer must hold the very same material as the menu, not one like it, because the
        // paint is changed through the menu's pointer.
        EXPECT_EQ(r->material, mats[c]);
        EXPECT_EQ(r->mesh, carModel(c).mesh) << "each car its own body";
    }
    // Five sets of five cars make 25 textures.
    ASSERT_EQ(menu->car1textures.size(), 25);
    const char* sets[5] = {"tex1car1", "tex2car1", "tex3car1", "tex4car1", "tex5car1"};
    for (int s = 0; s < 5; ++s) {
        // The operation is looked up by name in the type's table, the way scene data refers to it,
        // and takes no argument.
        menu->type().operation(sets[s])->call(menu, Value());
        for (int c = 0; c < 5; ++c) {
            ASSERT_NE(mats[c]->mainTexture, nullptr);
            // The sets count from 0 here and from 1 in the texture names, so s = 2 expects the
            // material's name followed by _paint3.
            EXPECT_EQ(mats[c]->mainTexture->name, mats[c]->name + "_paint" + std::to_string(s + 1));
        }
    }
}

TEST_F(MenuData, ProfileListsCoverEveryIndexTheirButtonsPass) {
    auto* profile = g.engine().findComponent<Profile>();
    ASSERT_NE(profile, nullptr);
    // The length of Picture is the measure for the four lists below, and later the limit for the
    // buttons that pass an index into them.
    int pictures = profile->Picture.size();
    EXPECT_EQ(profile->flaag.size(), pictures) << "one stored index serves both lists";
    EXPECT_EQ(profile->charselct.size(), pictures);
    EXPECT_EQ(profile->charselcton.size(), pictures);
    EXPECT_EQ(profile->flag_s.size(), pictures);
    for (Sprite* s : profile->Picture.items) EXPECT_NE(s, nullptr);
    for (Sprite* s : profile->flaag.items) EXPECT_NE(s, nullptr);
    int pickers = 0;
    g.engine().forEachObject([&](GameObject& o) {
        for (const char* op : {"SelectProfile", "flag", "Gender", "profile_selection"}) {
            int arg = argOf(ObjectRef(&o), op);
            // Objects without a button or without this operation give -1 and are not counted.
            if (arg < 0) continue;
            ++pickers;
            // Each operation is held to the length of the list it indexes; SelectProfile and flag
            // share the number of pictures.
            int limit = std::string(op) == "Gender"              ? profile->Gender_s.size()
                        : std::string(op) == "profile_selection" ? profile->profile_s.size()
                                                                 : pictures;
            EXPECT_LT(arg, limit) << o.path();
        }
    });
    // The total expects a SelectProfile and a flag button for each picture, and two each for
    // Gender and profile_selection. It also catches a button whose argument is missing, which the
    // loop would pass over.
    EXPECT_EQ(pickers, 2 * pictures + 2 + 2);
    auto* panels = g.engine().findComponent<pnlset>();
    ASSERT_NE(panels, nullptr);
    EXPECT_EQ(panels->mode_s.size(), 4);
    EXPECT_EQ(panels->selection_modes.size(), 4);
}

// ---- the unlock loops of the level lists: every key of each range opens its own level ----

struct UnlockKey {
    const char* list;  // "parking", "driving", "onetouch"
    int n;             // the key's number: lockN, unlockedN, unlockedTN
};

std::string keyName(const UnlockKey& k) {
    const std::string l = k.list;
    // Driving level key 12 gives unlocked12 and one touch key 5 gives unlockedT5. The same text
    // serves as preference key and as test name, so it must stay unique and free of other signs.
    return (l == "parking" ? "lock" : l == "driving" ? "unlocked" : "unlockedT") + std::to_string(k.n);
}

std::vector<UnlockKey> everyUnlockKey() {
    std::vector<UnlockKey> out;
    // The three ranges give 20 + 5 + 5 = 30 keys, and each becomes a test with its own assets and
    // store. Driving numbers begin at 11, not at 1.
    for (int n = 1; n <= 20; ++n) out.push_back({"parking", n});
    for (int n = 11; n <= 15; ++n) out.push_back({"driving", n});
    for (int n = 1; n <= 5; ++n) out.push_back({"onetouch", n});
    return out;
}

bool buttonOn(const ObjectRef& o) {
    auto* b = o.getComponent<Button>();
    // An object without a Button counts as off.
    return b && b->enabled();
}

class MenuUnlock : public ::testing::TestWithParam<UnlockKey> {
  protected:
    void SetUp() override {
        // The key must be stored before the scene loads, since the tests look at the menu right
        // after loading. It is the only key set, so whatever differs from a fresh menu comes from
        // it.
        g.engine().prefs().setInt(keyName(GetParam()), 1);
        g.load("Main Menu");
        menu = g.engine().findComponent<MainMenu>();
        ASSERT_NE(menu, nullptr);
    }
    GameAssets g;
    MainMenu* menu = nullptr;
};

// Each check compares an entry's state with whether its index belongs to the key, so the same line
// proves that the right one changed and that the others did not.
TEST_P(MenuUnlock, OpensItsOwnLevelAndNoOther) {
    const UnlockKey k = GetParam();
    const std::string list = k.list;
    if (list == "parking") {
        // lockK opens parking level K (index K); lock20 shows the last button.
        for (int j = 1; j <= 19; ++j) {
            // With key 20 no j matches, so all 19 locks must stay and all these buttons remain
            // off.
            EXPECT_EQ(menu->lockbuttons[j - 1]->activeSelf(), j != k.n) << keyName(k) << ", lock icon " << j;
            EXPECT_EQ(buttonOn(menu->plaerbuttons[j]), j == k.n) << keyName(k) << ", button " << j;
        }
        if (k.n == 20) {
            EXPECT_TRUE(menu->plaerbuttons[19]->activeSelf());
        }
    } else if (list == "driving") {
        // unlockedN (11..14) opens the button and hides the lock at index N-11 and the marker N-7;
        // unlocked15 hides the last marker only.
        for (int j = 0; j < 4; ++j) {
            // For unlocked12 this is lock 1 and button 1, and below marker 5. For unlocked15 the
            // index is 4, past the locks and buttons, so none of them may change.
            EXPECT_EQ(menu->lockbuttonsM3[j]->activeSelf(), j != k.n - 11) << keyName(k) << ", lock icon " << j;
            EXPECT_EQ(buttonOn(menu->plyedlevelsM3[j]), j == k.n - 11) << keyName(k) << ", button " << j;
        }
        for (int j = 4; j < 9; ++j)
            EXPECT_EQ(menu->plyedlevelsM3[j]->activeSelf(), j != k.n - 7) << keyName(k) << ", marker " << j;
    } else {
        // unlockedTN (1..4) hides the lock N-1 and the marker N+3 and opens button N; unlockedT5
        // hides the last marker only.
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(menu->lvltouchL[j]->activeSelf(), j != k.n - 1) << keyName(k) << ", lock icon " << j;
        // For unlockedT3 this is marker 6, along with lock 2 and button 3. For unlockedT5 it is
        // marker 8, and no lock or button matches.
        for (int j = 4; j < 9; ++j)
            EXPECT_EQ(menu->lvltouchL[j]->activeSelf(), j != k.n + 3) << keyName(k) << ", marker " << j;
        // Starts at 1 because the first level has no key that opens it.
        for (int j = 1; j < 5; ++j)
            EXPECT_EQ(buttonOn(menu->lvltouchA[j]), j == k.n) << keyName(k) << ", button " << j;
    }
}

// Naming each test after its key shows at once which key failed.
INSTANTIATE_TEST_SUITE_P(EveryKey, MenuUnlock, ::testing::ValuesIn(everyUnlockKey()),
                         [](const ::testing::TestParamInfo<UnlockKey>& info) { return keyName(info.param); });

}  // namespace
}  // namespace stopline::testing
