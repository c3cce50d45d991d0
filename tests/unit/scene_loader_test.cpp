// Scene files are checked whole: every bad file gives one error naming file, object and field.
#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "platform/media/audio_source.h"
#include "platform/ui/ui_components.h"
#include "test_components.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

// Shared by the tests that need named assets. A scene that asks for the sprite "face", the clip
// "horn" or the material "road" finds it here, while the material "gold" used by a bad row has no
// entry.
const char* kAssets = R"({"textures": [{"name": "asphalt"}], "sprites": [{"name": "face"}],
  "clips": [{"name": "horn", "length": 0.5}], "materials": [{"name": "road", "texture": "asphalt"}]})";

// One row of the table below. The json is the whole text of a scene, and what labels the row in
// every failure message, since the test body is the same for all rows.
struct BadFile {
    const char* what;
    const char* json;
    std::vector<const char*> mentions;  // the error must name each
};

// Holds no state of its own: each row builds a fresh TestWorld inside the test, so one bad file
// cannot affect the next.
class SceneLoaderBadFiles : public ::testing::TestWithParam<BadFile> {};

// A good scene is loaded first so that there is something to lose. The bad load must then fail,
// explain itself, and leave the good scene as it was.
TEST_P(SceneLoaderBadFiles, OneClearErrorAndNothingLoaded) {
    const BadFile& c = GetParam();
    // Scene files are numbered in the order given here: Good is s0.json and Bad is s1.json. That
    // is why the checks look for "s1.json"; swapping the two entries would break them.
    TestWorld w({{"Good", R"({"objects": [{"name": "Keep"}]})"}, {"Bad", c.json}}, kAssets);
    w.load("Good");
    // Counted after Good is loaded and before Bad is tried, so the later comparison shows objects
    // left over from Bad as well as objects lost from Good.
    size_t objects = w.engine().objectCount();
    std::string error;
    EXPECT_FALSE(w.engine().loadSceneNow("Bad", error)) << c.what;
    EXPECT_NE(error.find("s1.json"), std::string::npos) << c.what << ": " << error;
    // Each fragment is searched for on its own, so the wording and order of the message may change
    // as long as every name stays in it.
    for (const char* m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(w.engine().objectCount(), objects) << "nothing half-loaded";
    // The count alone would also match if Keep had been swapped for one object of the bad file;
    // finding it by path rules that out.
    EXPECT_NE(w.engine().findByPath("/Keep"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoaderBadFiles,
    ::testing::Values(
        BadFile{"not json", R"({"objects": [)", {"not valid JSON"}},
        BadFile{"no objects", R"({"things": []})", {"objects"}},
        BadFile{"unknown component", R"({"objects": [{"name": "A", "children": [{"name": "B",
            "components": [{"type": "Nope"}]}]}]})", {"/A/B", "Nope"}},
        BadFile{"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Text", "txt": "x"}]}]})",
                {"/A", "Text", "txt"}},
        BadFile{"wrong value type", R"({"objects": [{"name": "A", "components": [{"type": "Text", "text": 5}]}]})",
                {"/A", "Text.text", "text"}},
        BadFile{"missing object", R"({"objects": [{"name": "A", "components": [{"type": "Button",
            "onClick": [{"target": "A/Nope", "component": "Button", "op": "x"}]}]}]})", {"/A", "onClick", "A/Nope"}},
        BadFile{"unknown operation", R"({"objects": [{"name": "A", "components": [{"type": "Button",
            "onClick": [{"target": "A", "component": "TestSequencer", "op": "fly"}]}]}]})", {"fly"}},
        BadFile{"missing material", R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer",
            "material": "gold"}]}]})", {"/A", "MeshRenderer.material", "gold"}},
        BadFile{"missing template", R"({"objects": [{"name": "A", "prefab": "nothing"}]})", {"nothing"}},
        BadFile{"bad vector", R"({"objects": [{"name": "A", "position": [1, 2]}]})", {"/A", "position"}},
        BadFile{"unknown key", R"({"objects": [{"name": "A", "colour": 1}]})", {"/A", "colour"}},
        BadFile{"duplicate id", R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})", {"x"}},
        // Each names the file and line of the value, and the field.
        BadFile{"key written twice", "{\"objects\": [{\"name\": \"A\",\n \"name\": \"B\"}]}",
                {"s1.json: not valid JSON: line 2", "\"name\" appears twice"}},
        BadFile{"enumeration value out of range", "{\"objects\": [{\"name\": \"A\", \"components\": [\n"
                "{\"type\": \"TestDial\",\n \"face\": 4}]}]}", {"s1.json:3", "/A", "TestDial.face", "0, 1, 2, 3"}},
        BadFile{"negative enumeration value", "{\"objects\": [{\"name\": \"A\", \"components\": [\n"
                "{\"type\": \"TestDial\", \"face\": -1}]}]}", {"s1.json:2", "TestDial.face"}},
        BadFile{"whole number past the signed 64-bit range", "{\"objects\": [{\"name\": \"A\", \"components\": [\n"
                "{\"type\": \"TestDial\", \"face\": 18446744073709551615}]}]}", {"s1.json:2", "TestDial.face", "out of range"}},
        BadFile{"float beyond its range", "{\"objects\": [\n{\"name\": \"A\", \"components\": [{\"type\": \"TestDial\",\n"
                "\n \"speed\": 1e39}]}]}", {"s1.json:4", "/A", "TestDial.speed", "too large for a float"}},
        BadFile{"position beyond the float range", "{\"objects\": [{\"name\": \"A\",\n \"position\": [0, -1e300, 0]}]}",
                {"s1.json:2", "/A", "position", "too large for a float"}},
        BadFile{"unknown id", R"({"objects": [{"name": "A", "components": [{"type": "Button",
            "onClick": [{"target": "#nope", "component": "TestSequencer", "op": "ping"}]}]}]})", {"/A", "nope"}}));

TEST(SceneLoader, EveryKindOfValueAndReferencesByPathAndId) {
    // The button's target "#seq" is an object that comes later in the file, so the reference can
    // only be resolved once the ids of the whole scene are known.
    TestWorld w({{"S", R"({"ambient": [0.5, 0.5, 0.5, 1], "objects": [
        {"name": "Canvas", "children": [
            {"name": "Label", "id": "label", "tag": "Hud", "components": [{"type": "Text", "text": "Hi", "color": [1, 0, 0, 1]}]},
            {"name": "Pic", "components": [{"type": "Image", "sprite": "face", "fillAmount": 0.25}]},
            {"name": "Go", "components": [{"type": "Button", "interactable": false, "onClick": [
                {"target": "#seq", "component": "TestSequencer", "op": "ping"}]}]}
        ]},
        {"name": "Seq", "id": "seq", "rotation": [0, 90, 0], "components": [{"type": "TestSequencer", "firstWait": 2}]},
        {"name": "Horn", "components": [{"type": "AudioSource", "clip": "horn", "volume": 0.5},
                                        {"type": "MeshRenderer", "material": "road"}]}
    ]})"}},
                kAssets);
    w.load("S");
    EXPECT_EQ(w.engine().renderSettings().ambientLight, Color(0.5f, 0.5f, 0.5f, 1));
    auto* label = w.obj("/Canvas/Label").getComponent<Text>();
    EXPECT_EQ(label->text(), "Hi");
    EXPECT_EQ(w.obj("/Canvas/Label").tag, "Hud");
    EXPECT_EQ(w.obj("/Canvas/Pic").getComponent<Image>()->sprite()->name, "face");
    auto* go = w.obj("/Canvas/Go").getComponent<Button>();
    auto* seq = w.obj("/Seq").getComponent<TestSequencer>();
    EXPECT_DOUBLE_EQ(seq->firstWait, 2);
    // The refused click must not reach the target either: the count of exactly 1 checked after the
    // second click covers both.
    EXPECT_FALSE(go->click()) << "not interactable";
    go->interactable = true;
    EXPECT_TRUE(go->click());
    EXPECT_EQ(seq->pings, 1);
    EXPECT_NEAR(w.obj("/Seq").eulerAngles().y, 90, 1e-3);
    auto* horn = w.obj("/Horn").getComponent<AudioSource>();
    EXPECT_EQ(horn->clip->name, "horn");
    EXPECT_FLOAT_EQ(horn->volume(), 0.5f);
}

// What a file's objects are is worked out once and shared by every engine; a file written anew builds
// what it holds now, even where its new contents take the place in memory the old ones had.
TEST(SceneLoader, AFileWrittenAnewBuildsWhatItHoldsNow) {
    TestWorld w({{"S", R"({"objects": []})"}}, kAssets,
                {{"sign", R"({"prefab": "sign", "object": {"name": "Sign", "components": [{"type": "Text", "text": "stop"}]}})"}});
    // Twelve rounds give four of each kind: 0, 3, 6 and 9 hold a template copy, 1, 4, 7 and 10 a
    // plain child, and 2, 5, 8 and 11 a fault. From round 3 on, each copy round also loads
    // straight after a failed one.
    for (int round = 0; round < 12; ++round) {
        const std::string name = "Round" + std::to_string(round);
        // The spaces go after the closing brace, where JSON allows them. Without them rounds 0 and
        // 3 would have texts of equal length.
        const std::string pad(static_cast<size_t>(round), ' ');  // a new size: the file is read again
        std::string text = R"({"objects": [{"name": ")" + name + R"(", "position": [)" + std::to_string(round) +
                           R"(, 0, 0], "components": [{"type": "Text", "text": ")" + name + R"("}], "children": [)";
        // Every other round the object holds a template copy, or a fault the checking builder names.
        text += round % 3 == 0 ? R"({"name": "Copy", "prefab": "sign"})" : round % 3 == 1 ? R"({"name": "Plain"})"
                                                                                       : R"({"name": "Bad", "colour": 1})";
        // The added brackets close the children, the object, the list of objects and the file.
        // Assets are not loaded again after this write, so the scene load itself has to notice the
        // new contents.
        w.assetsDir().write("scenes/s0.json", text + "]}]}" + pad);
        std::string error;
        const bool loaded = w.engine().loadSceneNow("S", error);
        if (round % 3 == 2) {
            EXPECT_FALSE(loaded) << name;
            EXPECT_NE(error.find("/" + name + "/Bad: unknown key \"colour\""), std::string::npos) << error;
            // The round's object was never built, so the lookups below would have nothing to find.
            continue;
        }
        ASSERT_TRUE(loaded) << name << ": " << error;
        // A single root shows that the load replaced the scene of the last good round instead of
        // adding to it.
        EXPECT_EQ(w.engine().sceneRoots().size(), 1u) << name;
        GameObject& o = w.obj("/" + name);
        EXPECT_EQ(o.localPosition().x, static_cast<float>(round));
        EXPECT_EQ(o.getComponent<Text>()->text(), name);
        GameObject* child = o.child(0).get();
        ASSERT_NE(child, nullptr) << name;
        // The scene's own name wins over the template's: the copy is called "Copy", not "Sign",
        // while its text "stop" still comes from the template.
        EXPECT_EQ(child->name, round % 3 == 0 ? "Copy" : "Plain");
        if (round % 3 == 0) {
            EXPECT_EQ(child->getComponent<Text>()->text(), "stop");
        }
    }
}

// Values read once for a file are copied into each engine: what one engine's game does to them never
// reaches another engine or a later load.
TEST(SceneLoader, EachEngineGetsTheFilesValuesOfItsOwn) {
    TestWorld w({{"S", R"({"objects": [{"name": "A", "components": [
        {"type": "Text", "text": "from the file", "color": [1, 0, 0, 1]},
        {"type": "TestDial", "speed": 2.5, "face": 3},
        {"type": "Image", "sprite": "face", "fillAmount": 0.25}]}]})"}},
                kAssets);
    EngineConfig config;
    // The second engine reads the same directory, and so the same files, as the first.
    config.assetsDir = w.assetsDir().path().string();
    auto expectFileValues = [](GameObject& a, const char* when) {
        EXPECT_EQ(a.getComponent<Text>()->text(), "from the file") << when;
        EXPECT_EQ(a.getComponent<Text>()->color, Color(1, 0, 0, 1)) << when;
        EXPECT_FLOAT_EQ(a.getComponent<TestDial>()->speed, 2.5f) << when;
        EXPECT_EQ(a.getComponent<TestDial>()->face, TestDial::Face::West) << when;
        EXPECT_FLOAT_EQ(a.getComponent<Image>()->fillAmount, 0.25f) << when;
        EXPECT_EQ(a.getComponent<Image>()->sprite()->name, "face") << when;
    };
    // The second round loads the scene again in the first engine after its values were changed,
    // which covers the later load as well as the other engine.
    for (int round = 0; round < 2; ++round) {
        w.load("S");
        GameObject& a = w.obj("/A");
        expectFileValues(a, "first engine");
        // These changes come before the second engine loads, so a value shared between the two
        // would show up in its checks.
        a.getComponent<Text>()->setText("changed by the game");
        a.getComponent<Text>()->color = Color(0, 0, 1, 1);
        a.getComponent<TestDial>()->speed = 9;
        Engine other(config);
        std::string error;
        ASSERT_TRUE(other.loadAssets(error) && other.loadSceneNow("S", error)) << error;
        expectFileValues(*other.findByPath("/A"), "second engine");
    }
}

TEST(SceneLoader, TemplateWithASelfReferenceIsCaughtNotLooped) {
    // The template's child asks for the template again, so expanding it would never end; the
    // loader has to give up at a depth limit and say so.
    TestWorld w({{"S", R"({"objects": [{"name": "A", "prefab": "loop"}]})"}}, "",
                {{"loop", R"({"prefab": "loop", "object": {"name": "L", "children": [{"name": "Again", "prefab": "loop"}]}})"}});
    std::string error;
    EXPECT_FALSE(w.engine().loadSceneNow("S", error));
    EXPECT_NE(error.find("too deeply"), std::string::npos) << error;
}

}  // namespace
}  // namespace stopline::testing

namespace stopline::testing {
namespace {

// A scene kept in several files: a layer adds roots and extends objects of the main file.
TEST(SceneLayers, LayerAddsObjectsAndExtendsTheMainFile) {
    TestWorld w({{"S", R"({"objects": [{"name": "Cars", "children": [{"name": "Car0"}]},
                                       {"name": "Hud", "components": [{"type": "Text", "text": "main"}]}]})"}});
    w.assetsDir().write("scenes/rules.json", R"({
        "objects": [{"name": "Zones", "id": "zones", "children": [{"name": "Stop"}]}],
        "extend": [{"path": "Cars/Car0",
                    "components": [{"type": "Button", "onClick": [{"target": "#zones", "component": "TestSequencer", "op": "ping"}]}],
                    "children": [{"name": "Marker", "components": [{"type": "TestSequencer"}]}]}]})");
    // Replaces the scene list so that S is made of its main file plus one layer. It must be
    // written before loadAssets below, which is what makes the engine pick up the layer.
    w.assetsDir().write("build.json", R"({"scenes": [{"name": "S", "file": "scenes/s0.json", "layers": ["scenes/rules.json"]}]})");
    std::string error;
    ASSERT_TRUE(w.engine().loadAssets(error)) << error;
    w.load("S");
    EXPECT_NE(w.engine().findByPath("/Zones/Stop"), nullptr);
    GameObject& car = w.obj("/Cars/Car0");
    EXPECT_NE(car.getComponent<Button>(), nullptr);
    // Car0 has no children in the main file, so the layer's Marker is the first.
    EXPECT_EQ(car.child(0)->name, "Marker");
    // Comparing addresses shows that the id resolved to the live Zones object, which the same
    // layer adds as a root.
    EXPECT_EQ(car.getComponent<Button>()->onClick[0].target.get(), w.engine().findByPath("/Zones"));
}

TEST(SceneLayers, ABadLayerNamesItsFileAndLoadsNothing) {
    TestWorld w({{"S", R"({"objects": [{"name": "Cars"}]})"}});
    // Cars exists in the main file but Nobody does not, so only the last part of the path fails to
    // resolve.
    w.assetsDir().write("scenes/bad.json", R"({"extend": [{"path": "Cars/Nobody", "components": []}]})");
    w.assetsDir().write("build.json", R"({"scenes": [{"name": "S", "file": "scenes/s0.json", "layers": ["scenes/bad.json"]}]})");
    std::string error;
    // Loading the assets still succeeds: the bad path inside the layer is reported only when the
    // scene is loaded.
    ASSERT_TRUE(w.engine().loadAssets(error)) << error;
    EXPECT_FALSE(w.engine().loadSceneNow("S", error));
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find("Cars/Nobody"), std::string::npos) << error;
    // No scene was loaded before, so zero means that not even Cars, from the valid main file, was
    // left behind.
    EXPECT_EQ(w.engine().objectCount(), 0u);
}

}  // namespace
}  // namespace stopline::testing
