// Recorded runs: a reckless drive of every school-driving level replays to the same trace byte for
// byte; a level played through the window's fixed step at 30, 60 and 144 Hz with the same input
// gets the same decisions; a damaged run file gives one clear error.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/autopilot_levels.h"
#include "app/player_car.h"
#include "app/replay_command.h"
#include "app/scenario_runner.h"
#include "level/run_review.h"
#include "platform/input/input.h"
#include "platform/media/render_components.h"
#include "platform/physics/physics_components.h"
#include "platform/replay/run_player.h"
#include "platform/replay/run_recorder.h"
#include "platform/scene/frame_pacer.h"
#include "platform/scene/type_registry.h"
#include "platform/ui/ui_components.h"
#include "platform/services/pref_store.h"
#include "state/selection_record.h"

namespace stopline::testing {
namespace {

// A temporary directory for one test: made in the constructor and deleted with everything in it by
// the destructor, so it goes even when an ASSERT returns early from the test.
struct TempDirForRuns {
    std::string path;
    TempDirForRuns() {
        // mkdtemp replaces the trailing X's in the buffer it is given, so the template has to be a
        // writable string; path then copies the finished name.
        std::string t = (std::filesystem::temp_directory_path() / "stopline-runs-XXXXXX").string();
        path = mkdtemp(t.data());
    }
    ~TempDirForRuns() {
        // The error_code overload reports a failed removal through ec instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Flattens the decisions into one string, so a failed comparison prints the whole list. An event
// at frame 1200 of kind "strike" with coins -50 becomes "1200 strike -50; ". The wording in `what`
// is left out, so two runs that differ only there compare equal here.
std::string decisions(const std::vector<JudgeEvent>& js) {
    std::string s;
    for (const auto& j : js) s += std::to_string(j.frame) + " " + j.kind + " " + std::to_string(j.coins) + "; ";
    return s;
}

// A reckless drive of school-driving level `level`, recorded.
LevelRun recklessDrive(int level, double timeLimit = 0) {
    AutoplayOptions o;
    o.assetsDir = STOPLINE_ASSET_DIR;
    o.style = DrivingStyle::Reckless;
    o.recordRun = true;
    o.timeLimit = timeLimit;
    return playLevel({LevelGroup::School, level}, o);
}

// The parameter is the zero-based level index that is passed on to recklessDrive.
class RecklessReplay : public ::testing::TestWithParam<int> {};

// Plays the level once, parses the run it recorded, replays that and compares both the trace and
// the decisions. The checks on events, judged and checks come first, so that a run with nothing
// recorded cannot pass by matching another empty one.
TEST_P(RecklessReplay, TheReplayMakesTheSameTraceByteForByte) {
    LevelRun played = recklessDrive(GetParam());
    ASSERT_FALSE(played.run.empty());
    std::string error;
    auto run = RunFile::read(played.run, error);
    ASSERT_TRUE(run) << error;
    EXPECT_FALSE(run->events.empty()) << "the autopilot's hands were recorded";
    EXPECT_FALSE(run->judged.empty());
    EXPECT_GT(run->checks.size(), 10u);
    // The last argument is true where the trace is compared afterwards; the tests that look only
    // at whether the replay held pass false.
    ReplayOutcome r = replayRun(*run, STOPLINE_ASSET_DIR, true);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_FALSE(played.runTrace.empty());
    EXPECT_EQ(r.trace, played.runTrace);
    EXPECT_EQ(decisions(r.judged), decisions(run->judged));
    // The sum matches played.coins only if every change of coins in the level came with a judged
    // decision.
    int coins = 0;
    for (const auto& j : r.judged) coins += j.coins;
    EXPECT_EQ(coins, played.coins) << "the decisions account for every coin";
}

// Range leaves out its upper end, so this makes levels 0 to 9, named School0 to School9. Run
// labels count from one instead: index 2 is "School 3".
INSTANTIATE_TEST_SUITE_P(EverySchoolLevel, RecklessReplay, ::testing::Range(0, 10),
                         [](const auto& info) { return "School" + std::to_string(info.param); });

// Spoils a good run in a different way for each case and expects RunFile::read to refuse it with a
// reason that names the trouble. The untouched text is read first, so the refusals come from the
// damage and not from the recording.
TEST(RunFileErrors, ADamagedOrCutFileGivesOneClearError) {
    LevelRun played = recklessDrive(1, 10);
    const std::string good = played.run;
    ASSERT_FALSE(good.empty());
    std::string error;
    ASSERT_TRUE(RunFile::read(good, error)) << error;
    // One byte changed in an event: the checksum names it damaged rather than a replay going astray.
    size_t at = good.find("\ne ");
    // The match starts at the newline, so at + 1 is the 'e', at + 2 the space and at + 3 the first
    // character of the event's first field.
    ASSERT_NE(at, std::string::npos);
    std::string flipped = good;
    // A '1' becomes '2' and anything else becomes '1', so the byte is certain to change. The line
    // keeps its shape as an event, which leaves the checksum to notice.
    flipped[at + 3] = flipped[at + 3] == '1' ? '2' : '1';
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"flipped", flipped, "damaged"},
        {"cut", good.substr(0, good.size() / 2), "cut short"},
        {"no end line", good.substr(0, good.rfind("end ")), "cut short"},
        {"other file", "{\"objects\": []}\n", "not a Stopline run file"},
        {"newer version", "stopline-run 9\n" + good.substr(good.find('\n') + 1), "version 9"},
        {"empty", "", "empty"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(RunFile::read(c.text, why)) << c.name;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << "one line: " << why;
    }
}

// Saves from the middle of a drive, before the level has ended, and checks that such a partial run
// reads back and replays like a finished one.
TEST(SaveRun, AScenarioSavesTheRunSoFarAndItReplays) {
    const std::string file = std::string(::testing::TempDir()) + "stopline-save-run-test.run";
    const std::string scn = std::string("assets \"") + STOPLINE_ASSET_DIR + "\"\n"
                            "record MainMenu.School_Car true\nrecord MainMenu.LevelNo2 2\n"
                            "load \"School_car_driving\"\ndrive reckless\nwait 20\nsave run \"" + file + "\"\n";
    RunOptions options;
    ScenarioResult r = runScenarioText(scn, "save.scn", options);
    ASSERT_TRUE(r.passed) << r.message;
    RunFile run;
    std::string error;
    ASSERT_TRUE(readRunFile(file, run, error)) << error;
    EXPECT_EQ(run.label, "School 3");
    // endFrame counts on the engine's clock, which was already running when the run began, so
    // clock.frames is subtracted to get the run's own length: 20 s at 60 frames a second is 1200.
    EXPECT_EQ(run.endFrame - run.clock.frames, 1200u) << "twenty seconds of the level";
    ReplayOutcome out = replayRun(run, STOPLINE_ASSET_DIR, false);
    EXPECT_TRUE(out.ok) << out.error;
    std::remove(file.c_str());

    // Before a level loads there is no run to save.
    ScenarioResult none = runScenarioText(std::string("assets \"") + STOPLINE_ASSET_DIR + "\"\nsave run \"" + file + "\"\n",
                                          "none.scn", options);
    EXPECT_FALSE(none.passed);
    EXPECT_NE(none.message.find("no level run"), std::string::npos) << none.message;
}

TEST(Review, TheListTheReplayBeforeAnEventAndBackToThePanel) {
    // The flag is static and outlives this test. It has to be on before the scenario loads a
    // scene, and it is turned off again after the run so that later tests in the process do not
    // get the review.
    RunReview::installed = true;
    // The frame counts follow from the speed. The replay covers five seconds, 300 frames at 60 a
    // second, so at half speed it takes about 600: after 400 frames it must still be showing, and
    // after 300 more, 700 in all, it must have given way to the list.
    const std::string scn = std::string("assets \"") + STOPLINE_ASSET_DIR + "\"\n" + R"(
record MainMenu.School_Car true
record MainMenu.LevelNo2 0
load "School_car_driving"
expect inactive "/Canvas/RunReview/ReviewButton"
drive reckless
waitfor visible "/Canvas/RunReview/ReviewButton" within 120
expect visible "/Canvas/congtrats_pnl"
click "/Canvas/RunReview/ReviewButton"
expect visible "/Canvas/RunReview/List"
expect inactive "/Canvas/congtrats_pnl"
expect text "/Canvas/RunReview/List/Row7/text" == "0:26.3   Strike   strike 1: hit a cone"
click "/Canvas/RunReview/List/Row7"
expect visible "/Canvas/RunReview/Replay"
expect active ReviewMarker
expect active ReviewCamera
click "/Canvas/RunReview/Replay/Half"
frames 400
expect visible "/Canvas/RunReview/Replay"
frames 300
expect visible "/Canvas/RunReview/List"
expect inactive "/Canvas/RunReview/Replay"
click "/Canvas/RunReview/List/Back"
expect visible "/Canvas/congtrats_pnl"
expect visible "/Canvas/RunReview/ReviewButton"
)";
    RunOptions options;
    ScenarioResult r = runScenarioText(scn, "review.scn", options);
    RunReview::installed = false;
    EXPECT_TRUE(r.passed) << r.message;
}

TEST(Review, AKeptRunIsReviewedFromTheLevelList) {
    TempDirForRuns dir;
    RunReview::installed = true;
    // Set before the scenario starts, so that the run it plays is kept in the temporary directory
    // and the level list has something to review.
    RunRecorder::keepRunsIn(dir.path);
    // LevelNo2 is moved to 4 in the menu on purpose: when it reads 0 after the click on Row0, the
    // review has chosen the level from the kept run and not from the menu's selection.
    const std::string scn = std::string("assets \"") + STOPLINE_ASSET_DIR + "\"\n" + R"(
record MainMenu.School_Car true
record MainMenu.LevelNo2 0
load "School_car_driving"
drive reckless
waitfor visible "/Canvas/RunReview/ReviewButton" within 120
load "Main Menu"
record MainMenu.LevelNo2 4
expect inactive "/Canvas/RunReview/ReviewButton"
show "/Canvas/SchoolLevelsPanel"
frames 2
expect visible "/Canvas/RunReview/ReviewButton"
click "/Canvas/RunReview/ReviewButton"
expect text "/Canvas/RunReview/List/Row0/text" == "School 1   +600 coins"
click "/Canvas/RunReview/List/Row0"
frames 3
expect scene == "School_car_driving"
expect record MainMenu.LevelNo2 == 0
expect visible "/Canvas/RunReview/List"
expect text "/Canvas/RunReview/List/Row7/text" == "0:26.3   Strike   strike 1: hit a cone"
click "/Canvas/RunReview/List/Row7"
expect active ReviewMarker
frames 30
click "/Canvas/RunReview/Replay/Back"
expect visible "/Canvas/RunReview/List"
click "/Canvas/RunReview/List/Back"
frames 3
expect scene == "Main Menu"
)";
    RunOptions options;
    ScenarioResult r = runScenarioText(scn, "kept.scn", options);
    // Both static settings are put back before the expectations. dir is deleted only when the test
    // returns, so the recorder has let go of the directory by then.
    RunReview::installed = false;
    RunRecorder::keepRunsIn("");
    EXPECT_TRUE(r.passed) << r.message;
    EXPECT_EQ(RunRecorder::keptRuns("School 1").size(), 0u) << "nothing kept once the directory is unset";
}

// For each case the scenario loads a level, forces one collision with a named object and saves the
// run; the strike's wording is then read from the saved file, which shows that the cause is stored
// and not just displayed.
TEST(Review, EachStrikeNamesWhatWasHit) {
    // A school-driving level counts strikes once its intro is skipped and the engine runs.
#define DRIVING "press Gamemanager.Skip\nwait 3\npress Gamemanager.enginesound\nwait 3\n"
    // Every case writes to this one path. The scenario is asserted to have passed before the file
    // is read, so a run left by the case before is not taken for the new one.
    const std::string file = std::string(::testing::TempDir()) + "stopline-strike-cause-test.run";
    // setup is scenario text that must end in a newline, because more commands are appended
    // straight after it. hit is the target of the collide command, and what is the full text of
    // the one strike expected. The spawned Post shows that an object of no known sort is called by
    // its own name.
    struct Case {
        const char* setup;
        const char* hit;
        const char* what;
    } cases[] = {
        {"record MainMenu.School_Car true\nrecord MainMenu.LevelNo2 2\nload \"School_car_driving\"\n" DRIVING,
         "Levels/level_2/rules/cone_l", "strike 1: hit a cone"},
        {"record MainMenu.School_Car true\nrecord MainMenu.LevelNo2 6\nload \"School_car_driving\"\n" DRIVING,
         "Levels/level_6/rules/side_street/traffic_1", "strike 1: hit a car"},
        {"record MainMenu.School_Car true\nrecord MainMenu.LevelNo2 2\nload \"School_car_driving\"\n" DRIVING
         "spawn obstacle Post tag=fail\n",
         "@Post", "strike 1: hit Post"},
        {"record MainMenu.parking_mode true\nrecord MainMenu.LevelNo 0\nload \"School_car_driving\"\n", "cone_0",
         "strike 1: hit a cone"},
        {"load \"GamePlay_One_Touch\"\n", "/Levels/Level1/Obstacles/CornerCone1_0", "strike 1: hit a cone"},
        {"record MainMenu.LevelNo3 2\nload \"GamePlay_One_Touch\"\n", "/Levels/Level3/Obstacles/RoadWorks",
         "strike 1: hit the roadworks"},
    };
    for (const Case& c : cases) {
        const std::string scn = std::string("assets \"") + STOPLINE_ASSET_DIR + "\"\n" + c.setup + "frames 2\ncollide " + c.hit +
                                "\nframes 2\nsave run \"" + file + "\"\n";
        RunOptions options;
        ScenarioResult r = runScenarioText(scn, "strike.scn", options);
        ASSERT_TRUE(r.passed) << c.hit << ": " << r.message;
        RunFile run;
        std::string error;
        ASSERT_TRUE(readRunFile(file, run, error)) << error;
        // All strikes are collected and compared with a list of one, so a collision that counts
        // twice fails just as one that counts for nothing does.
        std::vector<std::string> strikes;
        for (const auto& j : run.judged)
            if (j.kind == "strike") strikes.push_back(j.what);
        EXPECT_EQ(strikes, std::vector<std::string>{c.what}) << c.hit;
    }
    std::remove(file.c_str());
#undef DRIVING
}

// Records one strike, then rewrites its wording in memory to stand for runs with other texts. A
// recorded strike without a cause matches whatever cause the judge gives now; one with a cause
// must match in full.
TEST(Review, ARunKeptBeforeStrikesNamedWhatWasHitStillReplays) {
    const std::string file = std::string(::testing::TempDir()) + "stopline-older-strike-test.run";
    const std::string scn = std::string("assets \"") + STOPLINE_ASSET_DIR + "\"\n"
                            "record MainMenu.School_Car true\nrecord MainMenu.LevelNo2 2\nload \"School_car_driving\"\n"
                            "press Gamemanager.Skip\nwait 3\npress Gamemanager.enginesound\nwait 3\n"
                            "frames 2\ncollide Levels/level_2/rules/cone_l\nframes 2\nsave run \"" + file + "\"\n";
    RunOptions options;
    ScenarioResult made = runScenarioText(scn, "older-strike.scn", options);
    ASSERT_TRUE(made.passed) << made.message;
    RunFile run;
    std::string error;
    ASSERT_TRUE(readRunFile(file, run, error)) << error;
    std::remove(file.c_str());
    // The judge's answer in the replay is "strike 1: hit a cone" each time. "strike 1" agrees as
    // the bare form, while a wrong cause, a wrong count and a colon with nothing after it are all
    // refused.
    struct Case {
        const char* recorded;
        bool replays;
    } cases[] = {
        {"strike 1", true},             // written before strikes named their cause
        {"strike 1: hit a cone", true},  // written today
        {"strike 1: hit a car", false},
        {"strike 2", false},
        {"strike 1:", false},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so the wording set for one does not carry into the
        // next.
        RunFile older = run;
        for (auto& j : older.judged)
            if (j.kind == "strike") j.what = c.recorded;
        // The change goes through write(), which makes a file that is whole again. Editing the
        // saved text directly would be refused as damaged before the replay had a chance to
        // compare the wording.
        auto reread = RunFile::read(older.write(), error);
        ASSERT_TRUE(reread) << error;
        ReplayOutcome r = replayRun(*reread, STOPLINE_ASSET_DIR, false);
        EXPECT_EQ(r.ok, c.replays) << c.recorded << ": " << r.error;
        if (!c.replays) EXPECT_NE(r.error.find("judge decided otherwise"), std::string::npos) << r.error;
    }
}

// What a frame of the level draws: every shown renderer with its world pose and look.
struct Drawn {
    // The path is for messages and for picking out the review's own objects. drawnAlike does not
    // compare it, since a copy in the replay stands under a different path from the shape it
    // shows.
    std::string path, mesh, material;
    glm::vec3 position{0}, scale{1};
    // glm takes w first here, so this is the identity rotation.
    glm::quat rotation{1, 0, 0, 0};
};

// Compares look and pose with a little slack for rounding. A quaternion and its negative are the
// same rotation, hence the absolute value of the dot product. That dot is the cosine of half the
// angle between the two, so the limit of 0.9999 lets through about 1.6 degrees.
bool drawnAlike(const Drawn& a, const Drawn& b) {
    return a.mesh == b.mesh && a.material == b.material && glm::distance(a.position, b.position) < 1e-3f &&
           glm::distance(a.scale, b.scale) < 1e-3f && std::abs(glm::dot(a.rotation, b.rotation)) > 1 - 1e-4f;
}

// Takes names and world values by copy, so a list can still be compared after the objects have
// moved or their engine is gone.
std::vector<Drawn> drawnShapes(Engine& e) {
    std::vector<Drawn> out;
    e.forEachObject([&](GameObject& o) {
        auto* r = o.getComponent<MeshRenderer>();
        if (!r || !r->enabled() || !o.activeInHierarchy()) return;
        out.push_back({o.path(), r->mesh, r->material ? r->material->name : "", o.position(), o.lossyScale(), o.rotation()});
    });
    return out;
}

// Takes two reference pictures from a separate replay, one five seconds before the event and one
// at it. Then it plays the level to its end in another engine, opens the review there and compares
// what is drawn with those pictures, and at last checks that leaving the review puts the level
// back.
TEST(Review, TheReplayShowsTheWholeSceneAsItWas) {
    // A reckless drive of a level with traffic, walkers and signals; its last fine or strike is reviewed.
    LevelRun played = recklessDrive(6);
    std::string error;
    auto run = RunFile::read(played.run, error);
    ASSERT_TRUE(run) << error;
    // The loop does not stop at the first match, so index ends at the last strike or fine; -1
    // means there was none.
    int index = -1;
    for (size_t k = 0; k < run->judged.size(); ++k)
        if (run->judged[k].kind == "strike" || run->judged[k].kind == "fine") index = static_cast<int>(k);
    ASSERT_GE(index, 0) << decisions(run->judged);
    // Turned from the engine's clock into frames since the run began, the count that replayAside
    // uses.
    const uint64_t eventFrame = run->judged[static_cast<size_t>(index)].frame - run->clock.frames;

    // What the level drew at the event, and five seconds before it.
    std::vector<Drawn> atEvent, before;
    const uint64_t from = eventFrame - static_cast<uint64_t>(RunReview::kSecondsBefore * run->fps);
    // These are unsigned: for an event at frame 100, taking off 300 would wrap round to a huge
    // number. from would then be greater than eventFrame and the test stops here.
    ASSERT_GT(eventFrame, from);
    ASSERT_TRUE(RunPlayer::replayAside(*run, STOPLINE_ASSET_DIR, from, eventFrame, [&](Engine& e, uint64_t f) {
        if (f == from) before = drawnShapes(e);
        if (f == eventFrame) atEvent = drawnShapes(e);
    }, error)) << error;
    ASSERT_FALSE(atEvent.empty()) << eventFrame << " of " << run->endFrame - run->clock.frames << " " << decisions(run->judged);

    // The level played to its end, then its review: the replay up to the event.
    StaticRegistry::instance().resetAll();
    EngineConfig c;
    c.assetsDir = STOPLINE_ASSET_DIR;
    // The same seed as the recorded run, so that whatever the level draws at random comes out as
    // it did then.
    c.seed = run->seed;
    c.recordTrace = false;
    Engine engine(c);
    RunPlayer player(engine, *run);
    ASSERT_TRUE(engine.loadAssets(error) && player.start(error)) << error;
    // step does all the work and returns false once there is nothing more to play, so the body is
    // empty.
    while (player.step(error)) {
    }
    GameObject* canvas = engine.findByPath("/Canvas");
    ASSERT_NE(canvas, nullptr);
    GameObject& holder = engine.createObject("RunReview", canvas);
    holder.addComponent<RectTransform>();
    auto& review = holder.addComponent<RunReview>();
    // The new component gets one frame before the level is pictured, so levelBefore already
    // includes whatever its arrival changed.
    engine.runFrame();
    const std::vector<Drawn> levelBefore = drawnShapes(engine);
    review.reviewRun(*run);
    review.play(index);
    ASSERT_TRUE(review.replaying());
    EXPECT_EQ(engine.timeScale(), 0) << "the level stands still behind its replay";
    int movedAround = 0;  // shapes other than the player car's that moved or changed in those seconds
    // The player's car is left out by its path prefix, its child shapes with it; otherwise its own
    // movement would satisfy the check below.
    const std::string car = engine.get(RunRecorder::of(engine)->subject())->path();
    for (const auto& t : review.shapes())
        if (!t.frames.empty() && t.path.rfind(car, 0) != 0) ++movedAround;
    EXPECT_GT(movedAround, 0) << "the traffic and the walkers replay too";
    // Its first frame shows the scene as it was five seconds before the event, its last as at the event.
    auto showsAsThen = [&](const std::vector<Drawn>& then, const char* when) {
        // The scene is compared both ways: every shape of the reference must be found among those
        // drawn now, and every shape drawn now must be found in the reference. Only the first
        // mismatch is kept by name, to keep the message short.
        std::vector<Drawn> now = drawnShapes(engine);
        size_t missing = 0;
        std::string first;
        for (const Drawn& d : then)
            if (std::none_of(now.begin(), now.end(), [&](const Drawn& n) { return drawnAlike(n, d); }))
                if (++missing == 1) first = d.path;
        EXPECT_EQ(missing, 0u) << when << ": " << first << " is not shown as it was";
        // Nothing of the level's own shows beyond what was there then (the marker and copies aside).
        size_t extra = 0;
        for (const Drawn& n : now)
            if (n.path.rfind("/ReviewMarker", 0) != 0 &&
                std::none_of(then.begin(), then.end(), [&](const Drawn& d) { return drawnAlike(n, d); }))
                if (++extra == 1) first = n.path;
        EXPECT_EQ(extra, 0u) << when << ": " << first << " is shown but was not there";
    };
    showsAsThen(before, "five seconds before");
    // Five seconds at 60 frames a second is 300 frames. The picture at the event is taken at f ==
    // 305, after 306 frames, when the replay has reached its last pose; the loop ends sooner if
    // the replay does.
    for (int f = 0; f < 310 && review.replaying(); ++f) {
        engine.runFrame();
        if (review.replaying() && review.shapes().size() && f == 305) showsAsThen(atEvent, "at the event");
    }
    review.back();
    EXPECT_FALSE(review.replaying());
    EXPECT_EQ(engine.timeScale(), 1);
    std::vector<Drawn> levelAfter = drawnShapes(engine);  // the copies go at the end of the frame
    std::erase_if(levelAfter, [](const Drawn& d) { return d.path.rfind("/ReviewScene", 0) == 0 || d.path.rfind("/ReviewMarker", 0) == 0; });
    ASSERT_EQ(levelAfter.size(), levelBefore.size()) << "the level's own shapes are back";
    // Compares by position in the list, so it relies on forEachObject visiting the level's objects
    // in the same order before and after the review. The size check above keeps the index in
    // range.
    for (size_t k = 0; k < levelAfter.size(); ++k) EXPECT_TRUE(drawnAlike(levelAfter[k], levelBefore[k])) << levelAfter[k].path;
    StaticRegistry::instance().resetAll();
}

// A player's two thumbs on a touch screen: finger 1 taps through the level's start and then holds the
// pedal while finger 2 turns the wheel each way. The run keeps the fingers as themselves ("down#2 X Y")
// and its replay puts the same fingers down: the same trace, byte for byte.
TEST(FingerReplay, ARunDrivenWithTwoFingersReplaysToTheSameTrace) {
    // The reset comes first because the level selection is static state too; setting LevelNo2 and
    // School_Car before it would lose them.
    StaticRegistry::instance().resetAll();
    MainMenuState::LevelNo2 = 0;
    MainMenuState::School_Car = true;
    EngineConfig c;
    c.assetsDir = STOPLINE_ASSET_DIR;
    c.recordTrace = false;
    std::string runText;
    std::vector<std::string> lines;
    float driven = 0;
    {
        // The engine lives in a block of its own so that it is gone before the statics are reset
        // and the replay builds another.
        Engine engine(c);
        RunRecorder* rec = RunRecorder::of(engine);
        ASSERT_NE(rec, nullptr);
        // Turned on before the scene loads, so the kept lines start where the replay's trace does;
        // they are what r.trace is compared with at the end.
        rec->keepLines(true);
        std::string error;
        ASSERT_TRUE(engine.loadAssets(error) && engine.loadSceneNow("School_car_driving", error)) << error;
        Input* in = engine.system<Input>();
        in->setMobilePlatform(true);
        // The middle of a control on the screen, or nothing while it is absent or hidden. The loop
        // below uses that as its sign that the pedal has appeared.
        auto centreOf = [&](const char* path) -> std::optional<glm::vec2> {
            GameObject* o = engine.findByPath(path);
            if (!o || !o->activeInHierarchy()) return std::nullopt;
            ScreenRect r = Input::screenRect(*o);
            return (r.min + r.max) * 0.5f;
        };
        // The level's start, tapped with finger 1 as a player does, until the pedal shows.
        const std::vector<std::string> onward = {"Skip", "enginesound", "ok", "startengine", "Seatbelt"};
        // Gives up after 2400 frames, 40 seconds of play; the assertion on gas and wheel then
        // reports it.
        for (int f = 0; f < 60 * 40 && !centreOf("/Canvas/playerbtn/gas"); ++f) {
            engine.runFrame();
            // Looks for a button on every 20th frame, three times a second, which gives the level
            // time to react to one tap before the next.
            if (f % 20 != 0) continue;
            for (Component* comp : engine.componentsOfType(Button::kTypeName)) {
                auto* b = static_cast<Button*>(comp);
                if (!b->isActiveAndEnabled() || !b->interactable || !b->gameObject().activeInHierarchy()) continue;
                const bool next = std::any_of(b->onClick.begin(), b->onClick.end(), [&](const EventBinding& e) {
                    return std::find(onward.begin(), onward.end(), e.operation) != onward.end();
                });
                ScreenRect r = Input::screenRect(b->gameObject());
                const glm::vec2 at = (r.min + r.max) * 0.5f;
                // A button can be active and still have nothing at its centre that takes a press;
                // such a one is passed over.
                if (!next || in->hitTest(at) == nullptr) continue;
                in->referencePointerDown(1, at);
                in->referencePointerUp(1, at);
                // One tap a round: the tap may change which buttons show, so the rest are looked
                // at afresh next time.
                break;
            }
        }
        auto gas = centreOf("/Canvas/playerbtn/gas"), wheel = centreOf("/Canvas/playerbtn/wheel");
        ASSERT_TRUE(gas && wheel) << "the level shows its pedal and wheel";
        GameObject* car = findPlayerCar(engine).get();
        ASSERT_NE(car, nullptr);
        const glm::vec3 from = car->position();
        in->referencePointerDown(1, *gas);
        in->referencePointerDown(2, *wheel);
        for (int f = 0; f < 360; ++f) {
            // One move in every four frames makes 90 over the 360, well above the 50 expected
            // later. The sine runs from 0 to about 9 radians, nearly one and a half swings, so the
            // wheel goes 120 pixels to each side.
            if (f % 4 == 0) in->referencePointerMove(2, *wheel + glm::vec2(120 * std::sin(f / 40.0f), 0));
            engine.runFrame();
        }
        // The fingers lift at different times, so the recording also holds a second with the pedal
        // alone and then a second with neither.
        in->referencePointerUp(2, *wheel);
        for (int f = 0; f < 60; ++f) engine.runFrame();
        in->referencePointerUp(1, *gas);
        for (int f = 0; f < 60; ++f) engine.runFrame();
        driven = glm::length(car->position() - from);
        // The run and its trace are copied out here, because the recorder belongs to the engine
        // that ends with this block.
        runText = rec->snapshot().write();
        lines = rec->lines();
    }
    StaticRegistry::instance().resetAll();
    EXPECT_GT(driven, 5.0f) << "the held pedal drove the car";
    std::string error;
    auto run = RunFile::read(runText, error);
    ASSERT_TRUE(run) << error;
    // Counts the events whose line starts with word. The space at the end of each word matters:
    // without it "down#1" would count finger 10 as well.
    auto fingerEvents = [&](const char* word) {
        return std::count_if(run->events.begin(), run->events.end(),
                             [&](const RunEvent& e) { return e.line.rfind(word, 0) == 0; });
    };
    EXPECT_GT(fingerEvents("down#1 "), 1) << "finger 1 tapped and held the pedal";
    EXPECT_EQ(fingerEvents("down#2 "), 1);
    EXPECT_GT(fingerEvents("move#2 "), 50) << "finger 2 turned the wheel";
    ReplayOutcome r = replayRun(*run, STOPLINE_ASSET_DIR, true);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(r.trace, lines);
}

// The refused lines have, in turn, no id, a letter for an id, zero, a negative id, a missing
// coordinate and an unknown verb. Each must return false and give a reason.
TEST(FingerReplay, AFingerEventWithABadIdIsRefused) {
    EngineConfig c;
    c.assetsDir = STOPLINE_ASSET_DIR;
    c.recordTrace = false;
    Engine engine(c);
    Input* in = engine.system<Input>();
    for (const char* line : {"down# 10 10", "down#x 10 10", "move#0 10 10", "up#-3 10 10", "down#2 10", "downs#2 10 10"}) {
        std::string why;
        EXPECT_FALSE(in->apply(line, why)) << line;
        EXPECT_FALSE(why.empty()) << line;
    }
    std::string why;
    EXPECT_TRUE(in->apply("down#7 100 200", why)) << why;
    // Exactly one finger held also shows that the refused lines above left none down.
    EXPECT_EQ(in->heldCount(), 1);
    EXPECT_TRUE(in->apply("up#7 100 200", why)) << why;
    EXPECT_EQ(in->heldCount(), 0);
}

// The window's loop without a window: display frames of 1/hz s, input made at given real moments
// reaching the engine frame the pacer gives it.
struct Played {
    std::vector<JudgeEvent> judged;
    // The change in the saved balance over the run, not the balance itself.
    int coins = 0;
};

// Plays level 0 for the given real time as a display of hz would. The script pairs a moment in
// seconds with an input line and must be in order of time, because next only moves forward.
Played playAtRefreshRate(double hz, const std::vector<std::pair<double, std::string>>& script, double seconds) {
    StaticRegistry::instance().resetAll();
    MainMenuState::LevelNo2 = 0;
    MainMenuState::School_Car = true;
    EngineConfig c;
    c.assetsDir = STOPLINE_ASSET_DIR;
    c.recordTrace = false;
    Played out;
    {
        Engine engine(c);
        std::string error;
        EXPECT_TRUE(engine.loadAssets(error) && engine.loadSceneNow("School_car_driving", error)) << error;
        const int coinsBefore = engine.prefs().getInt("coins", 0);
        Input* in = engine.system<Input>();
        FramePacer pacer(engine.frameTicks());
        PacedInput queue;
        size_t next = 0;
        double real = 0;
        const double frame = 1.0 / hz;
        while (real < seconds) {
            // The plan says how many engine frames this display frame owes. At 30 Hz that is about
            // two; at 144 Hz it is 60/144, about 0.42 on average, so many display frames run none
            // and their input waits in the queue.
            FramePacer::Plan plan = pacer.advance(frame);
            // What the player did during this display frame, each at its moment in it.
            while (next < script.size() && script[next].first <= real + frame) {
                // How far into the display frame the input fell. At 30 Hz, with real at 1.0, an
                // input at 1.01 s gives 0.01 / 0.0333, about 0.3.
                double fraction = (script[next].first - real) / frame;
                std::string line = script[next].second;
                // The line is captured by value, since the action may not run until a later
                // display frame, when this local is gone.
                queue.push(FramePacer::clockAt(plan, fraction), [in, line] {
                    std::string why;
                    in->apply(line, why);
                });
                ++next;
            }
            for (int k = 1; k <= plan.frames; ++k) {
                // Input due by the end of an engine frame is applied before that frame runs. The
                // other way round, each input would act one frame late.
                queue.runDue(pacer.frameEnd(plan, k));
                engine.runFrame();
            }
            real += frame;
        }
        if (RunRecorder* rec = RunRecorder::of(engine)) out.judged = rec->judged();
        out.coins = engine.prefs().getInt("coins", 0) - coinsBefore;
    }
    StaticRegistry::instance().resetAll();
    return out;
}

// Turns a recorded drive into input at real moments, takes the result at 60 Hz as the reference
// and expects the other rates to match it.
TEST(RefreshRates, TheSameInputGetsTheSameDecisionsAt30And60And144Hz) {
    // The reckless driver's hands on level 1, turned into input made at real moments: each event at a
    // quarter of the way into the frame it was recorded before.
    LevelRun played = recklessDrive(0);
    std::string error;
    auto run = RunFile::read(played.run, error);
    ASSERT_TRUE(run) << error;
    std::vector<std::pair<double, std::string>> script;
    // An event recorded before frame 60 gets 59.25 / 60 = 0.9875 s, between the frame's limits of
    // 0.9833 and 1.0. Being away from both, it is not pushed into a neighbouring frame by
    // rounding.
    for (const auto& e : run->events) script.emplace_back((static_cast<double>(e.frame) - 0.75) / 60.0, e.line);
    // One second more than the recording, so that its last inputs and the decisions they lead to
    // fit in at every rate.
    const double seconds = static_cast<double>(run->endFrame) / 60.0 + 1;

    Played at60 = playAtRefreshRate(60, script, seconds);
    // Without this, two runs in which nothing was decided would count as equal.
    ASSERT_GT(at60.judged.size(), 5u);
    EXPECT_TRUE(std::any_of(at60.judged.begin(), at60.judged.end(), [](const JudgeEvent& j) { return j.kind == "strike"; }))
        << decisions(at60.judged);
    // At 30 Hz each display frame holds two engine frames; 144 and 75 Hz do not divide evenly, so
    // their engine frames fall at changing places in the display frames.
    for (double hz : {144.0, 30.0, 75.0}) {
        Played p = playAtRefreshRate(hz, script, seconds);
        EXPECT_EQ(decisions(p.judged), decisions(at60.judged)) << hz << " Hz";
        EXPECT_EQ(p.coins, at60.coins) << hz << " Hz";
        // Compares whole events, including what decisions() leaves out. The shorter length keeps
        // the index in range when the counts differ, which the comparison above has already
        // reported.
        for (size_t i = 0; i < std::min(p.judged.size(), at60.judged.size()); ++i)
            EXPECT_EQ(p.judged[i], at60.judged[i]) << hz << " Hz, decision " << i;
    }
}

}  // namespace
}  // namespace stopline::testing
