// The assets of a directory are read once and shared by every engine that loads it; materials, which
// the game changes, stay each engine's own.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/scene/engine.h"
#include "test_world.h"

namespace stopline::testing {
namespace {

const char* kList = R"({"textures": [{"name": "asphalt", "recipe": {"kind": "asphalt"}}], "sprites": [{"name": "face"}],
  "clips": [{"name": "horn", "length": 0.5}],
  "materials": [{"name": "road", "texture": "asphalt", "color": [0.5, 0.5, 0.5, 1]}, {"name": "paint"}]})";

std::unique_ptr<Engine> engineOn(const TestWorld& w) {
    EngineConfig config;
    config.assetsDir = w.assetsDir().path().string();
    auto e = std::make_unique<Engine>(config);
    std::string error;
    EXPECT_TRUE(e->loadAssets(error)) << error;
    return e;
}

TEST(AssetStore, EnginesShareTheFilesAssetsButEachChangesOnlyItsOwnMaterials) {
    TestWorld w({{"S", R"({"objects": []})"}}, kList);
    AssetStore& first = w.engine().assets();
    auto second = engineOn(w);
    AssetStore& other = second->assets();
    ASSERT_NE(first.shared(), nullptr);
    EXPECT_EQ(first.shared(), other.shared()) << "the files are turned into assets once";
    EXPECT_EQ(first.texture("asphalt"), other.texture("asphalt"));
    EXPECT_EQ(first.clip("horn"), other.clip("horn"));
    EXPECT_FLOAT_EQ(other.clip("horn")->length, 0.5f);

    Material* road = first.material("road");
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road, first.material("road")) << "one engine's material is one object";
    EXPECT_EQ(road->mainTexture, first.texture("asphalt"));
    road->color = Color(1, 0, 0, 1);
    road->mainTexture = nullptr;
    EXPECT_EQ(&first.addMaterial("road"), road) << "adding a material it has gives the one it has";

    Material* theirs = other.material("road");
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, road);
    EXPECT_EQ(theirs->color, Color(0.5f, 0.5f, 0.5f, 1)) << "another engine starts from the file's values";
    EXPECT_EQ(theirs->mainTexture, other.texture("asphalt"));
    EXPECT_EQ(engineOn(w)->assets().material("road")->color, Color(0.5f, 0.5f, 0.5f, 1)) << "and so does a later one";

    // Listing gives the file's assets with what the engine added, and the engine's own copies.
    first.addTexture("made");
    auto textures = first.textures();
    EXPECT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures.count("made"), 1u);
    EXPECT_EQ(other.textures().count("made"), 0u) << "added to one engine only";
    auto materials = first.materials();
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials["road"], road);
    EXPECT_EQ(first.material("paint"), materials["paint"]);
}

TEST(AssetStore, ARewrittenListGivesLaterEnginesItsNewAssets) {
    TestWorld w({{"S", R"({"objects": []})"}}, kList);
    Texture* before = w.engine().assets().texture("asphalt");
    w.assetsDir().write("test.assets.json",
                        R"({"textures": [{"name": "asphalt", "recipe": {"kind": "snow_road"}}, {"name": "ice"}],
                            "materials": [{"name": "road", "texture": "ice"}]})");
    auto later = engineOn(w);
    AssetStore& now = later->assets();
    ASSERT_NE(now.texture("ice"), nullptr);
    EXPECT_EQ(now.texture("asphalt")->recipe["kind"], "snow_road");
    EXPECT_EQ(now.material("road")->mainTexture, now.texture("ice"));
    EXPECT_EQ(now.clip("horn"), nullptr);
    EXPECT_EQ(w.engine().assets().texture("asphalt"), before) << "the running engine keeps what it loaded";
    EXPECT_EQ(before->recipe["kind"], "asphalt");

    // A broken list fails a new engine's load with the file named, and a mended one loads again.
    w.assetsDir().write("test.assets.json", R"({"textures": [{"recipe": {}}]})");
    EngineConfig config;
    config.assetsDir = w.assetsDir().path().string();
    Engine broken(config);
    std::string error;
    EXPECT_FALSE(broken.loadAssets(error));
    EXPECT_NE(error.find("test.assets.json"), std::string::npos) << error;
    w.assetsDir().write("test.assets.json", kList);
    EXPECT_NE(engineOn(w)->assets().material("paint"), nullptr);
}

// The listing of a folder that has stood still for a while is kept between engines; a template file
// added or removed there since is seen by the next engine all the same.
TEST(AssetStore, ATemplateFileAddedOrRemovedIsSeenByTheNextEngine) {
    namespace fs = std::filesystem;
    TestWorld w({{"S", R"({"objects": []})"}}, kList,
                {{"one", R"({"prefab": "one", "object": {"name": "One"}})"}});
    const fs::path dir = w.assetsDir().path();
    int stood = 0;
    auto standStill = [&] {  // folders last changed an hour ago (a new time each call): their listing is kept
        const time_t then = ::time(nullptr) - 3600 - ++stood;
        struct timespec times[2] = {{then, 0}, {then, 0}};
        for (const fs::path& p : {dir, dir / "prefabs"}) ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    };
    auto templates = [&] {
        std::string names;
        auto e = engineOn(w);
        for (const char* n : {"one", "two"})
            if (e->assets().prefab(n)) names += std::string(names.empty() ? "" : " ") + n;
        return names;
    };
    standStill();
    EXPECT_EQ(templates(), "one");
    EXPECT_EQ(templates(), "one");
    w.assetsDir().write("prefabs/two.json", R"({"prefab": "two", "object": {"name": "Two"}})");
    EXPECT_EQ(templates(), "one two");
    standStill();
    EXPECT_EQ(templates(), "one two");
    fs::remove(dir / "prefabs/one.json");
    EXPECT_EQ(templates(), "two");
    standStill();
    fs::remove(dir / "prefabs/two.json");
    EXPECT_EQ(templates(), "");
}

}  // namespace
}  // namespace stopline::testing
