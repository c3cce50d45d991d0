// The scenario parser: what it accepts, the errors it gives, and that no input breaks it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/scenario_syntax.h"

namespace stopline {
namespace {

// Feeds scenario text to the parser and checks the result without running a command. A parse gives
// either ok and a list of commands, with their lines, texts, arguments and options, or an error
// that names the file and line, and then no commands. Arguments can hold text, numbers, operands,
// expressions or parts of an address, and two tests call the address and number parsers on their
// own. Tables cover accepted and refused input, and a run of random text checks that errors keep
// their form. The label t.scn given here is what the error checks look for.
ParsedScenario parse(const std::string& text) { return parseScenario(text, "t.scn"); }

TEST(ScenarioParse, CommandsAndTheirElements) {
    ParsedScenario p = parse(
        "# a comment\n"
        "\n"
        "pref coins 12   # trailing comment\n"
        "waitfor field SceneProbe.count >= 3 within 2.5\n"
        "spawn zone \"Red Zone\" children=2 tag=\"Rule Zone\"\n"
        "press SceneProbe#2.add -3\n"
        "set SceneProbe.items [car, \"/Canvas/Label\", [1, 2.5f]]\n"
        "print pref coins\n"
        "expect ads count load banner >= 1\n"
        "expect pref coins absent\n");
    // ASSERT stops the test on failure, since the lines below index commands 0 to 7. Ten lines
    // give eight commands because the comment and the blank line give none.
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.commands.size(), 8u);

    const auto& pref = p.commands[0];
    EXPECT_EQ(pref.line, 3);
    EXPECT_EQ(pref.text, "pref coins 12");
    EXPECT_EQ(pref.args[0].text, "coins");
    EXPECT_EQ(pref.args[1].operand.literal.as<int>(), 12);

    const auto& waitfor = p.commands[1];
    const ScenarioExpr& e = *waitfor.args[0].expr;
    EXPECT_EQ(e.name, "field");
    // The expression ends before within; its 2.5 seconds are a separate argument of waitfor, at
    // index 2.
    EXPECT_EQ(e.text, "field SceneProbe.count >= 3");
    ASSERT_NE(e.op(), nullptr);
    EXPECT_EQ(e.op()->op, CompareOp::Ge);
    EXPECT_TRUE(waitfor.args[2].present());
    EXPECT_DOUBLE_EQ(waitfor.args[2].number, 2.5);

    const auto& zone = p.commands[2];
    EXPECT_EQ(zone.name, "spawn zone");
    EXPECT_EQ(zone.args[0].text, "Red Zone");
    ASSERT_NE(zone.option("tag"), nullptr);
    EXPECT_EQ(zone.option("tag")->text, "Rule Zone");
    EXPECT_EQ(zone.option("children")->intValue, 2);

    const auto& press = p.commands[3];
    EXPECT_EQ(press.args[0].text, "SceneProbe");
    EXPECT_EQ(press.args[0].instance, 2);
    EXPECT_EQ(press.args[0].member, "add");
    EXPECT_EQ(press.args[1].operand.literal.as<int>(), -3);

    const auto& list = p.commands[4].args[1].operand;
    ASSERT_EQ(list.kind, ScenarioOperand::Kind::List);
    ASSERT_EQ(list.items.size(), 3u);
    // Quotes decide the kind: bare car is an address, while the quoted /Canvas/Label stays a text
    // although it looks like a path. The nested list is item 2, and its 2.5f is kept as a float.
    EXPECT_EQ(list.items[0].kind, ScenarioOperand::Kind::Address);
    EXPECT_EQ(list.items[1].literal.as<std::string>(), "/Canvas/Label");
    EXPECT_TRUE(list.items[2].items[1].literal.is<float>());

    EXPECT_TRUE(p.commands[5].args[0].expr->comparisonLeftOut);
    EXPECT_EQ(p.commands[6].args[0].expr->name, "ads count");
    EXPECT_EQ(p.commands[7].args[0].expr->form, 0);
}

TEST(ScenarioParse, Addresses) {
    struct Case {
        const char* text;
        ScenarioAddress::Base base;
        const char* name;
        size_t steps;
    };
    // What follows the base counts as steps: .name, [n] and /child are one each. The quoted path
    // is a base as a whole, with /2, .Text and .text as its 3 steps, while the unquoted
    // /Canvas/Panels/0 has base Canvas and 2 steps. In these rows a name followed by a dot is a
    // Word, and with #3 it is a Component.
    const Case cases[] = {
        {"car", ScenarioAddress::Base::Car, "car", 0},
        {"@zone/0/1", ScenarioAddress::Base::Spawned, "zone", 2},
        {"\"/Canvas/My Panel\"/2.Text.text", ScenarioAddress::Base::Path, "/Canvas/My Panel", 3},
        {"/Canvas/Panels/0", ScenarioAddress::Base::Root, "Canvas", 2},
        {"Label", ScenarioAddress::Base::Name, "Label", 0},
        {"Panels/P1", ScenarioAddress::Base::Name, "Panels", 1},
        {"Gamemanager.startscenecpnls[1]/2", ScenarioAddress::Base::Word, "Gamemanager", 3},
        {"TrafficLights1.tState.t13", ScenarioAddress::Base::Word, "TrafficLights1", 2},
        {"SceneProbe#3.count", ScenarioAddress::Base::Component, "SceneProbe", 1},
    };
    for (const auto& c : cases) {
        ScenarioAddress a;
        std::string error;
        ASSERT_TRUE(parseScenarioAddress(c.text, a, error)) << c.text << ": " << error;
        EXPECT_EQ(a.base, c.base) << c.text;
        EXPECT_EQ(a.name, c.name) << c.text;
        EXPECT_EQ(a.steps.size(), c.steps) << c.text;
    }
    ScenarioAddress a;
    std::string error;
    ASSERT_TRUE(parseScenarioAddress("Gamemanager.startscenecpnls[1]/2", a, error));
    // Step 0 is the field startscenecpnls. The 1 in brackets and the 2 after the slash are both
    // numbers but must keep different kinds.
    EXPECT_EQ(a.steps[1].kind, AddressStep::Kind::Index);
    EXPECT_EQ(a.steps[1].index, 1);
    EXPECT_EQ(a.steps[2].kind, AddressStep::Kind::Child);
    EXPECT_EQ(a.steps[2].index, 2);
    ASSERT_TRUE(parseScenarioAddress("SceneProbe#3.count", a, error));
    EXPECT_EQ(a.instance, 3);
}

TEST(ScenarioParse, NumbersAsTheLanguageWritesThem) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        bool integer;
    };
    // The integer flag tells how the number was written, not its value: 2f is 2 but not an
    // integer. inf, nan and 0x10 are refused although strtod would take them, and 1e999 is refused
    // because it is too large for a double.
    const Case cases[] = {
        {"12", true, 12, true},   {"-3", true, -3, true},      {"1.5", true, 1.5, false},
        {"1.5f", true, 1.5, false}, {"2f", true, 2, false},    {".5", true, 0.5, false},
        {"2e-3", true, 0.002, false}, {"+4", true, 4, true},   {"inf", false, 0, false},
        {"nan", false, 0, false}, {"1.2.3", false, 0, false},  {"0x10", false, 0, false},
        {"-", false, 0, false},   {"f", false, 0, false},      {"1e999", false, 0, false},
    };
    for (const auto& c : cases) {
        double d = 0;
        bool integer = false;
        EXPECT_EQ(parseScenarioNumber(c.text, d, integer), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(d, c.value) << c.text;
            EXPECT_EQ(integer, c.integer) << c.text;
        }
    }
}

// The faulty line is line 3 in each case, after a comment and a good line.
TEST(ScenarioParse, ErrorsNameTheFileTheLineAndTheFault) {
    struct Case {
        const char* line;
        const char* fragment;
        const char* before = "wait 1";
    };
    // Some rows fail only because of their place or size: within is accepted after waitfor but not
    // after expect, text is an expression and cannot start a line, and 99999999999 is over the
    // 32-bit limit of 2147483647.
    const Case cases[] = {
        {"wiat 1", "unknown command \"wiat\""},
        {"ads frobnicate", "unknown command \"ads frobnicate\""},
        {"wait", "wait: expected a number of seconds (0 or more), found the end of the line"},
        {"wait -1", "expected a number of seconds"},
        {"wait 1 2", "unexpected \"2\""},
        {"frames 1.5", "expected a whole number of 0 or more"},
        {"expect pref coins ==", "expect: pref: expected a value, found the end of the line"},
        {"expect frobnicate X", "unknown expression \"frobnicate\""},
        {"expect field SceneProbe.count == 1 within 2", "unexpected \"within\""},
        {"print", "expected an expression or an address"},
        {"load \"Probe Scene", "a text is not closed"},
        {"pref k \"a\\q\"", "unknown escape \\q"},
        {"set SceneProbe.items[x] 1", "bad address \"SceneProbe.items[x]\""},
        {"set SceneProbe#.count 1", "# needs an instance number"},
        {"set SceneProbe#1 1", "must be followed by .FIELD"},
        {"set SceneProbe.items [1, 2", "a list is not closed"},
        {"set SceneProbe.items [1,, 2]", "an empty item in a list"},
        {"set SceneProbe.count 99999999999", "out of range"},
        {"spawn zone Z children=-1", "children=: expected a whole number of 0 or more"},
        {"spawn zone Z children=1 children=2", "children= is given twice"},
        {"press SceneProbe", "expected COMPONENT.OPERATION"},
        {"internet maybe", "expected one of on, off"},
        {"ads fill on everything", "unexpected \"everything\""},
        {"text \"x\" == \"y\"", "unknown command \"text\""},
        {"== 3", "a line starts with a command"},
        {"seed 3", "seed must come before boot and load", "boot"},
    };
    for (const auto& c : cases) {
        ParsedScenario p = parse(std::string("# head\n") + c.before + "\n" + c.line + "\nwait 1\n");
        EXPECT_FALSE(p.ok) << c.line;
        EXPECT_TRUE(p.commands.empty()) << c.line;
        EXPECT_EQ(p.errorLine, 3) << c.line;
        EXPECT_EQ(p.error.rfind("t.scn:3: ", 0), 0u) << c.line << " -> " << p.error;
        EXPECT_NE(p.error.find(c.fragment), std::string::npos) << c.line << " -> " << p.error;
    }
}

// Commands whose subsystems may come later parse in full already.
TEST(ScenarioParse, EveryCommandOfTheLanguage) {
    // Each line is parsed alone and nothing is run, so names such as X or Finish need not exist,
    // and no rule about the order of commands comes into play.
    const char* lines[] = {
        "pref coins 12", "pref rate 1.5f", "pref name \"x\"", "record MainMenu.LevelNo2 2",
        "record MainMenu.parking_mode true", "internet off", "random 1 2 3", "ads fill on", "ads fill off banner",
        "ads latency 0.5 rewarded", "ads latency 2", "ads expire app_open", "ads reset", "ads close", "load \"S\"",
        "wait 1.5", "until 10", "frames 3", "waitfor scene == \"S\"", "waitfor speed > 3 within 5",
        "press Gamemanager.Skip", "press pnlset.Level 3", "click Canvas/Start", "enter signlred", "stay @z",
        "exit \"/Zones/Stop\"", "collide Cone", "spawn zone Finish", "spawn obstacle Cone tag=Obstacle",
        "set Gamemanager.startscenecpnls[1]/2.Text.text \"a\"", "set X.names [\"a\", \"b\"]", "show Panel",
        "hide Panel", "speed 30", "freeze on", "teleport Finish", "drive", "app pause", "app resume",
        "slider Volume 0.5", "type Name \"Jorvo\"", "pointer down 100 200", "pointer up 1.5 2",
        "expect active X", "expect inactive X", "expect visible X", "expect pref coins >= 10",
        "expect pref x absent", "expect record MainMenu.CarNo == 0", "expect text Label == \"a\"",
        "expect sprite Icon == \"b\"", "expect scene == \"S\"", "expect drag == 5", "expect maxspeed < 90",
        "expect speed <= 30", "expect enabled car Rigidbody", "expect disabled car BoxCollider",
        "expect collider car off", "expect color Red == 1 0 0 1", "expect texture Red == checker",
        "expect field TrafficLights1.tState.t13 == 1", "expect playing Music", "expect stopped Music",
        "expect volume Music > 0.5", "expect clip Music == \"a\"", "expect log contains \"x\"",
        "expect log count \"x\" == 2", "expect ads count show interstitial == 1", "expect ads count initialize == 1",
        "expect ads last banner unit == \"id\"", "expect ads showing rewarded",
        "expect sequences Gameplaynew \"Finishcall\" == 1", "print car", "print pref coins", "print scene",
    };
    for (const char* line : lines) {
        ParsedScenario p = parse(line);
        EXPECT_TRUE(p.ok) << line << " -> " << p.error;
    }
}

TEST(ScenarioParse, BeforeBootCommandsAreFineBeforeTheFirstScene) {
    ParsedScenario p = parse("assets \"../assets\"\nseed 3\nfps 30\nmemory 512\nconsent ok\nboot\nload \"x\"\n");
    EXPECT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.commands.size(), 7u);
}

// Scenario text comes from outside: no bytes may crash or hang the parser.
TEST(ScenarioParse, AnyBytesGiveCommandsOrOneError) {
    const std::vector<std::string> pieces = {
        "wait", "1", "-2.5f", "expect", "field", "SceneProbe.count", "==", "!=", "<=", "\"", "\"a b\"", "[", "]",
        ",", "[1, [2, [3]]]", "#", "#1", "@", "@z/0", "/", "//", "\\", "within", "spawn", "zone", "children=",
        "tag=\"x", "press", "A#9999999999.b", ".", "[0]", "/0", "print", "pref", "absent", "ads", "count", "load",
        "\t", "\r", "\xEF\xBB\xBF", "\xff\xfe", "set", "x.y[3]/\"q\"", "none", "true", "1e308", "car", "\n",
    };
    // The seed is fixed and the C++ standard defines the output of mt19937, so each run tries the
    // same 4000 texts and a failure can be repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        int n = static_cast<int>(rng() % 24);
        for (int i = 0; i < n; ++i) {
            // About one step in seven adds a raw byte. Otherwise a piece is added, with a space
            // two times in three, so that pieces also run together into new tokens.
            if (rng() % 7 == 0) {
                text += static_cast<char>(rng() % 256);
            } else {
                text += pieces[rng() % pieces.size()];
                text += rng() % 3 ? " " : "";
            }
        }
        ParsedScenario p = parse(text);
        if (!p.ok) {
            EXPECT_EQ(p.error.rfind("t.scn:", 0), 0u) << p.error;
            EXPECT_GT(p.errorLine, 0);
        }
    }
    // In a parser that recurses without a limit, 5000 open brackets would cost a nested call each
    // and could use up the stack.
    std::string deep(5000, '[');
    EXPECT_FALSE(parse("set a.b " + deep).ok);
    // The length 7 takes in the zero byte after the six characters of "wait 1". Without it the
    // string would end there and be a valid command.
    EXPECT_FALSE(parse(std::string("wait 1\0", 7)).ok);
}

}  // namespace
}  // namespace stopline
