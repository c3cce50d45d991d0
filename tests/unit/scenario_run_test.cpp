// Running scenarios: failures and their messages, waitfor, determinism, fresh state per file, the
// `stopline run` output, the player car lookup and the extension hooks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/player_car.h"
#include "platform/core/temp_dir.h"
#include "app/scenario_context.h"
#include "app/scenario_runner.h"
#include "app/scenario_table.h"
#include "platform/physics/physics_components.h"
#include "platform/media/render_components.h"
#include "state/selection_record.h"

namespace stopline {
namespace {

// Feeds short scenario texts through the runner and compares the resulting message, output and
// trace with exact expected text. In-memory scenarios go through the helper `run`, while the file
// tests write real files and read the printed report. The static game state, the player car number
// and the two handler tables outlive a single test, so tests that change them either check that
// the next run resets them or put them back themselves. Expected line numbers count from 1 in the
// scenario text, so adding a line to a scenario moves them.
const std::string kAssets = std::string(STOPLINE_TEST_DIR) + "/assets";

// Builds a new value on each call, so a test can vary the seed without touching the options of
// another run.
RunOptions options(uint32_t seed = 1) {
    RunOptions o;
    o.assetsDir = kAssets;
    o.seed = seed;
    return o;
}

// The name t.scn is what the messages begin with, as in "t.scn:3: ...". The assets directory comes
// from the options, so these texts need no assets line of their own.
ScenarioResult run(const std::string& text, uint32_t seed = 1) { return runScenarioText(text, "t.scn", options(seed)); }

TEST(ScenarioRun, FailedExpectNamesLineExpressionAndActualValue) {
    ScenarioResult r = run("load \"Probe Scene\"\n\nexpect field SceneProbe.count == 6\nwait 1\n");
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.message, "t.scn:3: expected field SceneProbe.count == 6, actual 5");
}

TEST(ScenarioRun, PassingScenarioRecordsItsTraceAndPrints) {
    ScenarioResult r = run("load \"Probe Scene\"\nprint field SceneProbe.count\nprint SceneProbe.label\nprint active Label\n");
    ASSERT_TRUE(r.passed) << r.message;
    // The whole list is compared, so there must be one entry per print, in order and with nothing
    // extra. Each entry echoes the expression as it was written: `field` appears only where the
    // scenario wrote it, and text values are shown in quotes.
    EXPECT_EQ(r.output, (std::vector<std::string>{"t.scn:2: field SceneProbe.count = 5",
                                                  "t.scn:3: SceneProbe.label = \"probe\"",
                                                  "t.scn:4: active Label = true"}));
    // std::find matches a complete trace entry, so the time 0.000 and the scene name must both be
    // exact.
    EXPECT_NE(std::find(r.trace.begin(), r.trace.end(), "0.000 scene Probe Scene"), r.trace.end());
}

// Each case: the scenario (after loading the probe scene at line 1), then the message it must fail with.
TEST(ScenarioRun, ErrorsOfTheScenarioNameTheLine) {
    // `message` is a fragment that may stand anywhere in the failure text. The line prefix is
    // checked separately, as it is the same for every case.
    struct Case {
        const char* line;
        const char* message;
    };
    // Several rows depend on what the probe scene contains: four SceneProbe components, so #9 is
    // out of range, and three items in the list, so [7] is. Changing that scene's contents changes
    // these messages.
    const Case cases[] = {
        {"expect field Nope.count == 1", "nothing named Nope"},
        {"expect field SceneProbe.nofield == 1", "SceneProbe has no field nofield"},
        {"expect field SceneProbe#9.count == 1", "no SceneProbe#9: there are 4 SceneProbe"},
        {"expect field SceneProbe.items[7] == 1", "SceneProbe.items[7]: the list has 3 items"},
        {"expect field SceneProbe.count.x == 1", "has no member x (it holds a whole number)"},
        {"expect field Label/4 == 1", "/Canvas/Label has no child 4 (it has 0)"},
        {"expect field @nothing == 1", "nothing was spawned as nothing"},
        {"click Nowhere", "no object named Nowhere"},
        {"click Label", "no Button on /Canvas/Label"},
        {"press SceneProbe.nothing", "SceneProbe has no operation nothing"},
        {"press SceneProbe.countcall", "(countcall is a timed sequence)"},
        {"press SceneProbe.add", "SceneProbe.add needs an argument (int)"},
        {"press SceneProbe.add 1.5", "SceneProbe.add takes a whole number, not 1.5"},
        {"press SceneProbe.ping 1", "SceneProbe.ping takes no argument"},
        {"press SceneProbe.say 3", "SceneProbe.say takes a quoted text, not 3"},
        {"press Nothing.ping", "unknown component type Nothing"},
        {"press ProbeStart.handoff", "ProbeStart has no operation handoff"},
        {"set SceneProbe.count \"x\"", "SceneProbe.count: expected a whole number"},
        {"set SceneProbe.material Green", "no material named Green"},
        {"set SceneProbe.target \"/Nowhere\"", "no object \"/Nowhere\""},
        {"set SceneProbe.onPing [1]", "events are set in scene files"},
        {"set car 1", "cannot set car: name one of its fields"},
        {"set SceneProbe.state 1", "a record is set field by field"},
        {"record MainMenu.Nope 1", "no static MainMenu.Nope"},
        {"record MainMenu.LevelNo 1.5", "expected a whole number"},
        {"pref k true", "a preference holds a whole number, a number or a text"},
        {"load \"Nowhere\"", "no scene named \"Nowhere\" in the build order"},
        {"expect text Probe == \"x\"", "no Text on /Probe"},
        {"expect enabled Probe Nothing", "unknown component type Nothing"},
        {"expect sequences SceneProbe \"nope\" == 0", "SceneProbe has no timed sequence named \"nope\""},
        {"expect visible \"/Canvas/Panels/P0/Page\"", "actual not visible (/Canvas/Panels/P0 is inactive)"},
        {"expect log contains \"zzz\"", "actual no line contains it"},
        {"expect color Nothing == 1 1 1 1", "no material or object named Nothing"},
        {"wait 4000", "a wait of more than 3600 s of game time"},
    };
    // Each row gets its own run and loads the scene again, so a value set or an object changed by
    // one row cannot affect the next.
    for (const auto& c : cases) {
        ScenarioResult r = run(std::string("load \"Probe Scene\"\n") + c.line + "\n");
        EXPECT_FALSE(r.passed) << c.line;
        EXPECT_EQ(r.message.rfind("t.scn:2: ", 0), 0u) << c.line << " -> " << r.message;
        EXPECT_NE(r.message.find(c.message), std::string::npos) << c.line << " -> " << r.message;
    }
}

TEST(ScenarioRun, SetUpAndSceneErrors) {
    // Here `message` includes its own line number and must open the failure text, because the
    // failing line differs from case to case.
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"wait 1\nenter Probe2\n", "t.scn:2: no player car"},
        {"seed 5000000000\nboot\n", "t.scn:1: seed takes a whole number from 0 to 4294967295"},
        {"fps 0\nboot\n", "t.scn:1: fps takes a whole number from 1 to 1000"},
        {"assets \"no/such/dir\"\nwait 1\nboot\n", "t.scn:3: the assets cannot be loaded"},
        {"wiat 1\n", "t.scn:1: unknown command \"wiat\""},
    };
    for (const auto& c : cases) {
        ScenarioResult r = run(c.text);
        EXPECT_FALSE(r.passed) << c.text;
        EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << c.text << " -> " << r.message;
    }
}

TEST(ScenarioRun, WaitforTimesOutWithTheActualValue) {
    // The count stays at 5, so the condition never holds and the full second of waiting runs out.
    ScenarioResult r = run("load \"Probe Scene\"\nwaitfor field SceneProbe.count == 6 within 1\n");
    EXPECT_EQ(r.message, "t.scn:2: waitfor timed out after 1 s: field SceneProbe.count == 6, actual 5");

    // What is not there yet counts as false; the timeout says what was missing.
    r = run("load \"Probe Scene\"\nwaitfor text Title == \"second\" within 0.5\n");
    EXPECT_EQ(r.message, "t.scn:2: waitfor timed out after 0.5 s: text Title == \"second\", no object named Title");

    // A fault of the scenario ends it at once instead of being waited out.
    r = run("load \"Probe Scene\"\nwaitfor field SceneProbe.nofield == 1 within 30\n");
    // Comparing the whole message proves the early end: a wait that ran its course would begin
    // with "waitfor timed out after 30 s".
    EXPECT_EQ(r.message, "t.scn:2: SceneProbe has no field nofield");

    // Probe Scene has no Title, as the timeout above shows, so this passes only if goTo brings in
    // the other scene and the wait finds its text within 0.1 s.
    r = run("load \"Probe Scene\"\npress SceneProbe.goTo \"Second Scene\"\nwaitfor text Title == \"second\" within 0.1\n");
    EXPECT_TRUE(r.passed) << r.message;
}

// Two draws, a timed sequence and delayed calls: the trace depends on the seed and on nothing else.
const char* kRandomScenario =
    "load \"Probe Scene\"\n"
    "press SceneProbe.roll\n"
    "press SceneProbe.startCount\n"
    "press SceneProbe.repeatTick 0.3\n"
    "wait 2.5\n"
    "press SceneProbe.roll\n"
    "click PingButton\n"
    "press SceneProbe.goTo \"Second Scene\"\n"
    "frames 2\n";

TEST(ScenarioRun, SameSeedGivesTheSameTrace) {
    ScenarioResult a = run(kRandomScenario, 5);
    ScenarioResult b = run(kRandomScenario, 5);
    ASSERT_TRUE(a.passed) << a.message;
    ASSERT_TRUE(b.passed) << b.message;
    // The entries are joined into one string each, which lets the checks below compare whole
    // traces and also search them for a fragment.
    std::string ta, tb;
    for (auto& l : a.trace) ta += l + "\n";
    for (auto& l : b.trace) tb += l + "\n";
    EXPECT_EQ(ta, tb);
    // Equal traces would prove little if the draws left no mark in them, so this makes sure that a
    // rolled value was recorded.
    EXPECT_NE(ta.find("pref probe.roll"), std::string::npos);

    // The same commands with another seed must part somewhere, which shows that the seed really
    // reaches the draws.
    ScenarioResult c = run(kRandomScenario, 6);
    ASSERT_TRUE(c.passed) << c.message;
    std::string tc;
    for (auto& l : c.trace) tc += l + "\n";
    EXPECT_NE(ta, tc);

    // `seed` in the file wins over the command line's.
    ScenarioResult d = run(std::string("seed 5\n") + kRandomScenario, 6);
    // The added seed line moves every command down by one, yet the traces must be equal, so a
    // trace must not depend on scenario line numbers.
    EXPECT_EQ(d.trace, a.trace);
}

TEST(ScenarioRun, EveryFileStartsFromAFreshState) {
    // The first run changes preferences, records and a material. Its closing expect confirms that
    // the paint took effect, so finding the old colour in the second run means something.
    ScenarioResult first = run(
        "load \"Probe Scene\"\n"
        "pref coins 3\n"
        "record MainMenu.LevelNo2 5\n"
        "record MainMenu.parking_mode true\n"
        "press SceneProbe.paint\n"
        "set SceneProbe.material.mainTexture stripes\n"
        "expect color Red == 0 1 0 1\n");
    ASSERT_TRUE(first.passed) << first.message;
    // These two statics are changed directly from C++, outside any scenario, so the second run has
    // to reset them without having seen a command that set them.
    VehicleController::controlType = VehicleController::ControlType::ArrowButtons;
    PostEffect::vignetteOn = true;
    // The first five checks come before the load, when no scene exists, so they see the state a
    // file starts with. After the load, Red must again have the colour and texture from the assets
    // and not the green and stripes of the first run.
    ScenarioResult second = run(
        "expect pref coins absent\n"
        "expect record MainMenu.LevelNo2 == 0\n"
        "expect record MainMenu.parking_mode == false\n"
        "expect record SceneProbe.created == 0\n"
        "expect scene == none\n"
        "load \"Probe Scene\"\n"
        "expect color Red == 1 0 0 1\n"
        "expect texture Red == checker\n");
    EXPECT_TRUE(second.passed) << second.message;
    EXPECT_EQ(VehicleController::controlType, VehicleController::ControlType::SteeringWheel);
    EXPECT_FALSE(PostEffect::vignetteOn);
}

class ScenarioFiles : public ::testing::Test {
protected:
    // Returns the full path because the runner opens the file by it and the expected PASS and FAIL
    // lines repeat it.
    std::string write(const std::string& name, const std::string& text) {
        temp_.write(name, text);
        return (dir_ / name).string();
    }
    TempDir temp_{"stopline-scn-test"};
    // A reference into temp_, so it must stay declared after it: members are initialised in
    // declaration order, and the other way round path() would be called on an object not yet
    // constructed.
    const std::filesystem::path& dir_ = temp_.path();
};

TEST_F(ScenarioFiles, RunPrintsAResultPerFileAndTheTotals) {
    // The assets directive is relative to the scenario file.
    std::string assets = std::filesystem::relative(kAssets, dir_).string();
    std::string good = write("good.scn", "assets \"" + assets + "\"\nload \"Probe Scene\"\nclick LockedButton\n");
    std::string bad = write("bad.scn", "wait 1\nexpect pref coins == 1\n");
    std::string missing = (dir_ / "missing.scn").string();
    RunOptions o;  // no assets directory: the file names its own
    o.trace = true;
    std::ostringstream out;
    int status = runScenarioFiles({good, bad, missing}, o, out);
    // One failing file is enough for status 1. The later files still run, and a file that cannot
    // be read counts as a failure instead of stopping the rest.
    EXPECT_EQ(status, 1);
    std::string text = out.str();
    EXPECT_NE(text.find(good + ":3: click ignored: /Canvas/LockedButton is not interactable\n"), std::string::npos);
    EXPECT_NE(text.find("0.000 scene Probe Scene\n"), std::string::npos);
    EXPECT_NE(text.find("PASS " + good + "\n"), std::string::npos);
    EXPECT_NE(text.find("FAIL " + bad + ": " + bad + ":2: expected pref coins == 1, actual absent\n"), std::string::npos);
    EXPECT_NE(text.find("FAIL " + missing + ": " + missing + ": cannot be read: No such file or directory\n"), std::string::npos);
    // The leading line break in the expected text pins the totals to a line of their own at the
    // very end.
    EXPECT_TRUE(text.ends_with("\n1 passed, 2 failed\n")) << text;

    // With every file passing the status is 0, and the totals follow directly after the last PASS
    // line.
    std::ostringstream quiet;
    EXPECT_EQ(runScenarioFiles({good}, RunOptions{}, quiet), 0);
    EXPECT_TRUE(quiet.str().ends_with("PASS " + good + "\n1 passed, 0 failed\n")) << quiet.str();
}

TEST(ScenarioPlayerCar, LevelControllerCarsComeFirstThenThePlayerTag) {
    EngineConfig config;
    config.assetsDir = kAssets;
    Engine engine(config);
    std::string error;
    ASSERT_TRUE(engine.loadAssets(error)) << error;
    ASSERT_TRUE(engine.loadSceneNow("Probe Scene", error)) << error;
    GameObject* probe2 = engine.findByPath("/Probe2");
    GameObject* car = engine.findByPath("/Car");
    Component* controller = engine.componentsOfType("SceneProbe").front();
    // The list is filled through the field description, by name, the same kind of access that
    // scenario and scene texts use.
    const FieldInfo* cars = controller->type().field("playercars");
    // Probe2 becomes entry 0 and the tagged car entry 1, so the checks below can tell a choice
    // from the list apart from the fallback to the tag.
    ASSERT_TRUE(cars->set(controller->type().self(controller), Value(ValueList{Value(probe2->id()), Value(car->id())}),
                          error));

    // CarNo is static and outlives this engine, so its value is kept here and put back before the
    // test goes on.
    int savedCarNo = MainMenuState::CarNo;
    MainMenuState::CarNo = 0;
    EXPECT_EQ(findPlayerCarVia(engine, {"SceneProbe"}).get(), probe2);
    MainMenuState::CarNo = 1;
    EXPECT_EQ(findPlayerCarVia(engine, {"SceneProbe"}).get(), car);
    MainMenuState::CarNo = 7;  // outside the list: the tagged car
    EXPECT_EQ(findPlayerCarVia(engine, {"SceneProbe"}).get(), car);
    MainMenuState::CarNo = savedCarNo;

    // This overload is given no component type by the test and finds the tagged car. Once that car
    // is hidden, the result is an invalid reference.
    EXPECT_EQ(findPlayerCar(engine).get(), car);
    car->hide();
    EXPECT_FALSE(findPlayerCar(engine).valid());
}

// Puts both global tables back as they were, however the test ends.
class ScenarioTablesGuard {
public:
    // Takes full copies of both tables, so it must be constructed before the test's first
    // registration; otherwise the test's own entries would be part of what is put back.
    ScenarioTablesGuard() : commands_(scenarioCommands()), expressions_(scenarioExpressions()) {}
    ~ScenarioTablesGuard() {
        scenarioCommands() = commands_;
        scenarioExpressions() = expressions_;
    }
    // A copied guard would write the tables back a second time, at the end of its own lifetime.
    ScenarioTablesGuard(const ScenarioTablesGuard&) = delete;
    ScenarioTablesGuard& operator=(const ScenarioTablesGuard&) = delete;

private:
    std::map<std::string, ScenarioCommandEntry> commands_;
    std::map<std::string, ScenarioExpressionEntry> expressions_;
};

TEST(ScenarioExtensions, HandlersPlugIntoTheTables) {
    // Declared first, so that everything registered below is undone, also when an ASSERT leaves
    // the test early.
    ScenarioTablesGuard restore;
    // Registering attaches a handler to a name the table already holds and returns false for an
    // unknown one. Defining, used next, creates the entry from its written forms and returns false
    // when a form cannot be parsed.
    EXPECT_FALSE(registerScenarioCommand("no such command", [](ScenarioContext&, const ScenarioCommand&, std::string&) {
        return true;
    }));
    EXPECT_FALSE(defineScenarioCommand("bad", {"[unbalanced"}, [](ScenarioContext&, const ScenarioCommand&,
                                                                 std::string&) { return true; }));

    // A subsystem wires an expression that was not available.
    ASSERT_TRUE(registerScenarioExpression(
        "maxspeed", [](ScenarioContext& ctx, const ScenarioExpr&, ExprOutcome& out, std::string& error) {
            // The handler only reports the actual value and never sees a comparison result, so
            // this one handler serves both `== 85` and `< 100` below.
            GameObject* car = ctx.playerCar(error);
            if (!car) return ScenarioStatus::NotFound;
            out.actual = Value(car->getComponent<VehicleController>()->maxspeed);
            return ScenarioStatus::Ok;
        }));
    // A new command with options and an optional element.
    ASSERT_TRUE(defineScenarioCommand(
        "nudge", {"OBJECT [COUNT] by=NUMBER"},
        [](ScenarioContext& ctx, const ScenarioCommand& cmd, std::string& error) {
            GameObject* o = nullptr;
            if (ctx.resolveObject(cmd.args[0].address, o, error) != ScenarioStatus::Ok) return false;
            // An optional element keeps its place in args even when it is left out, so it is asked
            // whether it is present. A missing option, in contrast, comes back as null. Both
            // default to 1.
            int times = cmd.args[1].present() ? static_cast<int>(cmd.args[1].intValue) : 1;
            double by = cmd.option("by") ? cmd.option("by")->number : 1;
            // For `nudge car 3 by=0.5` the shift is 3 * 0.5 = 1.5 along x; for `nudge Probe` it is
            // 1 * 1 = 1.
            o->placeLocalPosition(o->localPosition() + glm::vec3(static_cast<float>(times * by), 0, 0));
            // A note becomes an output entry, and the runner puts the file and line in front of
            // it.
            ctx.note("nudged " + o->path() + " by " + formatFloat(static_cast<float>(times * by)));
            return true;
        }));
    // What a build does not have yet fails, naming the line.
    ASSERT_TRUE(defineScenarioCommand("hover", {"NUMBER"}, scenarioCommandNotAvailable("hover")));
    ASSERT_TRUE(defineScenarioExpression("altitude", {"OP VALUE"}, scenarioExpressionNotAvailable("altitude")));
    EXPECT_EQ(run("wait 1\nhover 3\n").message, "t.scn:2: hover is not available yet in this build");
    EXPECT_EQ(run("wait 1\nexpect altitude > 3\n").message,
              "t.scn:2: the expression altitude is not available yet in this build");

    ScenarioResult r = run(
        "load \"Probe Scene\"\n"
        "expect maxspeed == 85\n"
        "expect maxspeed < 100\n"
        "nudge car 3 by=0.5\n"
        "nudge Probe\n");
    EXPECT_TRUE(r.passed) << r.message;
    EXPECT_EQ(r.output, (std::vector<std::string>{"t.scn:4: nudged /Car by 1.5", "t.scn:5: nudged /Probe by 1"}));
}

TEST(ScenarioExtensions, SubsystemsDefineTheirOwnEntriesOnceAndForAll) {
    // The physics, advertising and driving files define their entries with real handlers: none fails
    // as missing from the build.
    for (const char* name : {"speed", "freeze", "teleport", "pointer", "drive", "ads fill", "ads latency",
                             "ads expire", "ads close", "ads reset", "consent", "consent answer"}) {
        // This has to be an ASSERT, since at() on the next line throws for a name that is not in
        // the table.
        ASSERT_TRUE(scenarioCommands().count(name)) << name;
        EXPECT_FALSE(scenarioCommands().at(name).forms.empty()) << name;
    }
    for (const char* name : {"drag", "maxspeed", "speed", "collider", "ads count", "ads last", "ads showing",
                             "consent form"})
        EXPECT_TRUE(scenarioExpressions().count(name)) << name;
    // Whether the command succeeds here does not matter, only that its message is not the one of a
    // handler standing in for a missing feature.
    EXPECT_EQ(run("wait 1\nspeed 3\n").message.find("not available"), std::string::npos);
    auto handler = [](ScenarioContext&, const ScenarioCommand&, std::string&) { return true; };
    // The require variant throws where the define variant returns false, here for a name already
    // taken and next for a form that cannot be parsed.
    EXPECT_THROW(requireScenarioCommand("speed", {"NUMBER"}, handler), std::logic_error);
    EXPECT_THROW(requireScenarioCommand("new command", {"[unbalanced"}, handler), std::logic_error);
    // A refused definition must leave no half-made entry behind, which is also why this test needs
    // no guard.
    EXPECT_FALSE(scenarioCommands().count("new command"));
}

}  // namespace
}  // namespace stopline
