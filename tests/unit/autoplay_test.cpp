// The autopilot on the game's own levels: the careful driver completes every one of the forty
// levels without a strike or a penalty, the reckless driver pays for the rule each lesson teaches,
// and the parts it is made of (level names, route geometry, what the judge was told) on their own.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "app/autopilot_levels.h"
#include "app/autopilot_geometry.h"
#include "app/autopilot_witness.h"

namespace stopline::testing {
namespace {

AutoplayOptions options(DrivingStyle style) {
    AutoplayOptions o;
    o.assetsDir = STOPLINE_ASSET_DIR;
    o.style = style;
    return o;
}

bool met(const LevelRun& run, const std::string& text) {
    return std::any_of(run.events.begin(), run.events.end(), [&](const RuleEvent& e) { return e.text.find(text) == 0; });
}

std::string describe(const LevelRun& run) {
    return levelName(run.level) + ": " + run.outcome + "; " + summarizeEvents(run.events);
}

// ---- a player at a keyboard ----

// The careful routes driven with the arrow keys and space only, held or let go each frame: every
// school-driving lesson can be finished from the keyboard.
class KeyboardDrive : public ::testing::TestWithParam<LevelChoice> {};

TEST_P(KeyboardDrive, FinishesTheLessonWithTheKeysAlone) {
    AutoplayOptions o = options(DrivingStyle::Careful);
    o.keyboard = true;
    LevelRun run = playLevel(GetParam(), o);
    EXPECT_TRUE(run.completed) << describe(run);
    EXPECT_EQ(run.strikes, 0) << describe(run);
}

INSTANTIATE_TEST_SUITE_P(SchoolLessons, KeyboardDrive, ::testing::ValuesIn([] {
                             std::vector<LevelChoice> lessons;
                             for (const LevelChoice& l : allLevels())
                                 if (l.group == LevelGroup::School) lessons.push_back(l);
                             return lessons;
                         }()),
                         [](const auto& info) { return "school" + std::to_string(info.param.index); });

// ---- the careful driver ----

// What a careful drive earns: every level pays about the same (500 at a school finish, 200 parked, a
// few hundred more for the lesson), so no one stop or zone can pay for a car by itself.
constexpr int kMostCoinsOfALevel = 1000;

class CarefulDrive : public ::testing::TestWithParam<LevelChoice> {};

TEST_P(CarefulDrive, CompletesTheLevelWithinItsRules) {
    LevelRun run = playLevel(GetParam(), options(DrivingStyle::Careful));
    EXPECT_TRUE(run.completed) << describe(run);
    EXPECT_EQ(run.strikes, 0) << describe(run);
    for (const auto& e : run.events) EXPECT_FALSE(e.penalty) << describe(run) << " broke a rule: " << e.text;
    // Every finish pays: 500 on the road (less what the engine start and seatbelt leave), 200 parked.
    EXPECT_GE(run.coins, GetParam().group == LevelGroup::Parking ? 200 : 500) << describe(run);
    EXPECT_LE(run.coins, kMostCoinsOfALevel) << describe(run);
    EXPECT_LT(run.gameTime, defaultTimeLimit(GetParam().group)) << describe(run);
}

// The drives that depend on time most: the scripted stops of level 4, the fuel gauge of level 12,
// the turn ramp of level 14. Each ends the same way at the refresh rates of real screens.
struct AtFrameRate {
    LevelChoice level;
    int fps;
};

class FrameRateDrive : public ::testing::TestWithParam<AtFrameRate> {};

TEST_P(FrameRateDrive, EndsAsAtSixtyFramesASecond) {
    AutoplayOptions o = options(DrivingStyle::Careful);
    o.fps = GetParam().fps;
    LevelRun run = playLevel(GetParam().level, o);
    AutoplayOptions at60 = options(DrivingStyle::Careful);
    LevelRun reference = playLevel(GetParam().level, at60);
    EXPECT_TRUE(run.completed) << describe(run) << " at " << o.fps << " fps";
    EXPECT_EQ(run.coins, reference.coins) << describe(run) << " at " << o.fps << " fps";
    EXPECT_NEAR(run.gameTime, reference.gameTime, 1.0) << describe(run) << " at " << o.fps << " fps";
    EXPECT_LE(run.coins, kMostCoinsOfALevel) << describe(run);
}

std::vector<AtFrameRate> frameRateCases() {
    std::vector<AtFrameRate> out;
    for (LevelChoice l : {LevelChoice{LevelGroup::School, 4}, LevelChoice{LevelGroup::Driving, 12},
                          LevelChoice{LevelGroup::Driving, 14}})
        for (int fps : {30, 144, 240}) out.push_back({l, fps});
    return out;
}

INSTANTIATE_TEST_SUITE_P(ScreenRates, FrameRateDrive, ::testing::ValuesIn(frameRateCases()),
                         [](const ::testing::TestParamInfo<AtFrameRate>& info) {
                             std::string n = levelName(info.param.level) + "_" + std::to_string(info.param.fps) + "fps";
                             std::replace(n.begin(), n.end(), ':', '_');
                             return n;
                         });

INSTANTIATE_TEST_SUITE_P(EveryLevel, CarefulDrive, ::testing::ValuesIn(allLevels()),
                         [](const ::testing::TestParamInfo<LevelChoice>& info) {
                             std::string n = levelName(info.param);
                             std::replace(n.begin(), n.end(), ':', '_');
                             return n;
                         });

// ---- the reckless driver: each lesson's rule costs what it costs when it is broken ----

struct Broken {
    LevelChoice level;
    std::vector<const char*> penalties;  // rule events that must be met, in any order
    const char* outcome = "";             // a failure the level must end in, or "" for any result
};

class RecklessDrive : public ::testing::TestWithParam<Broken> {};

TEST_P(RecklessDrive, PaysForTheRuleItBreaks) {
    const Broken& b = GetParam();
    LevelRun run = playLevel(b.level, options(DrivingStyle::Reckless));
    for (const char* p : b.penalties) EXPECT_TRUE(met(run, p)) << describe(run) << ": no \"" << p << "\"";
    if (*b.outcome) {
        EXPECT_EQ(run.outcome, b.outcome) << describe(run);
    }
    EXPECT_TRUE(run.penaltyMet()) << describe(run);
    EXPECT_EQ(run.outcome.find("time limit"), std::string::npos) << describe(run) << ": the reckless driver got stuck";
}

const Broken kBroken[] = {
    {{LevelGroup::School, 0}, {"hit cone (strike)"}},
    {{LevelGroup::School, 1}, {"stop ran -20"}},  // in the oncoming lane
    {{LevelGroup::School, 2}, {"red light run -20"}},
    {{LevelGroup::School, 3}, {"speeding"}, "failed: speed limit"},
    {{LevelGroup::School, 4}, {"pedestrians ignored -20"}},
    {{LevelGroup::School, 5}, {"yield ignored -20"}},
    {{LevelGroup::School, 6}, {"stop ran -20", "yield ignored -20", "red light run -20"}},
    {{LevelGroup::School, 7}, {"double line -20"}},
    {{LevelGroup::School, 8}, {"stop ran -20", "no entry -20"}},
    {{LevelGroup::School, 9}, {"stop ran -20", "yield ignored -20", "red light run -20"}},
    {{LevelGroup::Driving, 10}, {"hit snowman (strike)"}},
    {{LevelGroup::Driving, 11}, {"no entry -20", "double line -20"}},
    {{LevelGroup::Driving, 13}, {"red light run -20"}},
    {{LevelGroup::Driving, 14}, {"hit snowman (strike)"}},
    {{LevelGroup::Parking, 0}, {"hit "}},
    {{LevelGroup::Parking, 9}, {"hit "}, "failed: three strikes"},
    {{LevelGroup::Parking, 19}, {"hit "}, "failed: three strikes"},
    {{LevelGroup::OneTouch, 2}, {"hit "}, "failed: three strikes"},
};

INSTANTIATE_TEST_SUITE_P(Lessons, RecklessDrive, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<Broken>& info) {
                             std::string n = levelName(info.param.level);
                             std::replace(n.begin(), n.end(), ':', '_');
                             return n;
                         });

// ---- choosing levels on the command line ----

TEST(AutoplayLevels, NamesAndGroups) {
    struct Case {
        const char* text;
        size_t count;
        LevelChoice first;
    };
    const Case cases[] = {
        {"all", 40, {LevelGroup::School, 0}},        {"school", 10, {LevelGroup::School, 0}},
        {"driving", 5, {LevelGroup::Driving, 10}},   {"parking", 20, {LevelGroup::Parking, 0}},
        {"onetouch", 5, {LevelGroup::OneTouch, 0}},  {"school:9", 1, {LevelGroup::School, 9}},
        {"driving:12", 1, {LevelGroup::Driving, 12}}, {"driving:2", 1, {LevelGroup::Driving, 12}},
        {"parking:19", 1, {LevelGroup::Parking, 19}}, {"onetouch:4", 1, {LevelGroup::OneTouch, 4}},
    };
    for (const auto& c : cases) {
        std::vector<LevelChoice> out;
        std::string error;
        ASSERT_TRUE(parseLevelChoices(c.text, out, error)) << c.text << ": " << error;
        ASSERT_EQ(out.size(), c.count) << c.text;
        EXPECT_EQ(out.front(), c.first) << c.text;
    }
    for (const char* bad : {"school:10", "parking:20", "onetouch:-1", "driving:15", "school:", "garage", "school:1x"}) {
        std::vector<LevelChoice> out;
        std::string error;
        EXPECT_FALSE(parseLevelChoices(bad, out, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_TRUE(out.empty()) << bad;
    }
    std::vector<LevelChoice> all = allLevels();
    for (size_t i = 0; i < all.size(); ++i) {
        std::vector<LevelChoice> again;
        std::string error;
        ASSERT_TRUE(parseLevelChoices(levelName(all[i]), again, error)) << levelName(all[i]);
        EXPECT_EQ(again.front(), all[i]);
    }
}

// ---- route geometry ----

TEST(AutopilotRoute, ArcLengthProjectionAndBends) {
    // An L: 10 m north, then 10 m east.
    pilot::RoutePath r({{0, 0}, {0, 10}, {10, 10}});
    EXPECT_FLOAT_EQ(r.length(), 20);
    EXPECT_NEAR(r.at(5).y, 5, 1e-5);
    EXPECT_NEAR(r.at(15).x, 5, 1e-5);
    EXPECT_NEAR(r.at(25).x, 15, 1e-5);  // beyond the end the last straight goes on
    EXPECT_NEAR(r.project({3, 6}, 0, 20), 6, 1e-4);
    EXPECT_NEAR(r.project({6, 13}, 0, 20), 16, 1e-4);
    // Looked for only in a window, a point nearer another stretch still projects into the window.
    EXPECT_NEAR(r.project({6, 13}, 0, 8), 8, 1e-4);
    auto bends = r.bends(2.0f);
    ASSERT_FALSE(bends.empty());
    EXPECT_NEAR(bends.front().s, 10, 1e-4);
    EXPECT_LT(bends.front().speed, 4.0f);  // a right angle is taken slowly
    EXPECT_TRUE(pilot::RoutePath({{0, 0}, {0, 50}}).bends(2.0f).empty());
}

// Points and directions looked up from a hint are the plain look-ups' bit for bit, whatever the
// hint, on routes with short and repeated stretches, before the start and past the end.
TEST(AutopilotRoute, LookUpsFromAHintGiveThePlainOnes) {
    struct Case {
        const char* what;
        std::vector<glm::vec2> points;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"an L", {{0, 0}, {0, 10}, {10, 10}}},
        {"short stretches among long ones", {{0, 0}, {0, 0.01f}, {0, 0.02f}, {30, 0.02f}, {30.004f, 0.5f}, {60, 9}}},
        {"a turn back", {{0, 0}, {40, 0}, {40, 4}, {0, 4}}},
        {"a point that is no number", {{0, 0}, {5, 5}, {nan, 2}, {9, 9}, {12, 0}}},
    };
    auto bits = [](glm::vec2 v) { return std::pair{std::bit_cast<uint32_t>(v.x), std::bit_cast<uint32_t>(v.y)}; };
    for (const Case& k : cases) {
        pilot::RoutePath r(k.points);
        for (size_t start : {size_t(0), size_t(1), size_t(3), size_t(99)}) {
            size_t hint = start;
            std::vector<float> along;  // steps, and every point's own arc length exactly
            for (float s = -3; s <= r.length() + 3; s += 0.37f) along.push_back(s);
            for (size_t i = 0; i < r.size(); ++i) along.push_back(r.arc(i));
            std::sort(along.begin(), along.end());
            for (float s : along) {
                EXPECT_EQ(bits(r.at(s, hint)), bits(r.at(s))) << k.what << " at " << s << " from " << start;
                EXPECT_EQ(bits(r.direction(s, hint)), bits(r.direction(s))) << k.what << " at " << s;
            }
            // Going back along the route, the hint lies beyond the answer.
            for (float s = r.length() + 1; s >= -1; s -= 1.3f) {
                EXPECT_EQ(bits(r.at(s, hint)), bits(r.at(s))) << k.what << " back at " << s;
                EXPECT_EQ(bits(r.direction(s, hint)), bits(r.direction(s))) << k.what << " back at " << s;
            }
        }
    }
}

TEST(AutopilotRoute, WhereARectangleIsMetAlongTheRoute) {
    // Out along x and back along x 8 m further north: a zone near the turn is met once, a zone on
    // the way out twice, when the way back passes it too.
    pilot::RoutePath r({{0, 0}, {40, 0}, {40, 4}, {0, 4}});
    const glm::vec2 car{1.0f, 2.2f};
    pilot::Rect zone;
    zone.c = {20, 2};
    zone.h = {1, 2.5f};
    zone.y1 = 3;
    auto spans = r.spans(zone, car, 0.25f);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_LT(spans[0].s1, spans[1].s0);
    EXPECT_NEAR(spans[0].s0, 20 - 1 - 2.2f, 0.3f);
    pilot::Rect aside = zone;
    aside.c = {20, -10};
    EXPECT_TRUE(r.spans(aside, car, 0.25f).empty());
    // Ground paint is under the car: a rectangle that ends below the car's floor is never hit.
    pilot::Rect paint = zone;
    paint.y0 = -0.1f;
    paint.y1 = 0.02f;
    EXPECT_FALSE(pilot::overlaps(pilot::carRect({20, 0}, {1, 0}, car), paint));
    EXPECT_TRUE(pilot::overlaps(pilot::carRect({20, 0}, {1, 0}, car), zone));
}

// What stands in the way is passed over at once when the hull of its spans does not meet the stretch
// ahead: it must never pass over one that a look at each span would find, and it does pass over the
// plainly distant ones.
TEST(AutopilotRoute, TheHullOfSpansMeetsWhatEverySpanMeets) {
    using Span = pilot::RoutePath::Span;
    const float nan = std::nanf("");
    const std::vector<std::vector<Span>> lists = {
        {},
        {{10, 12}},
        {{10, 12}, {70, 74}},          // a zone met on the way out and again on the way back
        {{70, 74}, {10, 12}},          // not in route order
        {{nan, nan}, {30, 31}},        // a span that is not a number first
        {{30, 31}, {nan, 40}, {5, nan}},
        {{-5, -1}, {200, 230}},
    };
    const std::vector<std::pair<float, float>> windows = {
        {0, 9},  {0, 10}, {11, 11.5f}, {12, 20}, {12.5f, 60}, {60, 70}, {73, 100}, {74.5f, 90},
        {-3, 2}, {31, 35}, {100, 199}, {229, 400}, {nan, 50}, {0, nan},
    };
    for (size_t l = 0; l < lists.size(); ++l) {
        const pilot::RoutePath::SpanHull hull(lists[l]);
        for (const auto& [from, to] : windows) {
            bool any = false;
            for (const Span& span : lists[l]) any = any || (span.s1 >= from && span.s0 <= to);
            if (any) {
                EXPECT_TRUE(hull.meets(from, to)) << "list " << l << ", " << from << " .. " << to;
            }
        }
    }
    const pilot::RoutePath::SpanHull outAndBack(lists[2]);
    EXPECT_FALSE(outAndBack.meets(0, 9.5f));
    EXPECT_FALSE(outAndBack.meets(75, 200));
    EXPECT_FALSE(pilot::RoutePath::SpanHull(lists[0]).meets(-1e30f, 1e30f));
}

// The bends within a stretch ahead, looked for from its start in a list in order: the same bends in
// the same order as a look at each gives, whatever the list.
TEST(AutopilotRoute, BendsWithinAStretchAreTheOnesALookAtEachFinds) {
    using Bend = pilot::RoutePath::Bend;
    const float nan = std::nanf("");
    const std::vector<std::vector<Bend>> lists = {
        {},
        {{5, 3}},
        {{5, 3}, {5, 4}, {12, 2}, {40, 5}, {41, 6}, {300, 1}},  // two at the same place
        {{12, 2}, {5, 3}, {40, 5}},                           // not in order
        {{5, 3}, {nan, 4}, {40, 5}},                          // a bend that is not a number
        {{-3, 1}, {0, 2}, {-0.0f, 3}, {90, 4}},
    };
    const std::vector<std::pair<float, float>> stretches = {
        {-10, 100}, {0, 5}, {5, 5}, {5.5f, 39}, {12, 41}, {41, 42}, {100, 400}, {-2, -1}, {301, 400}, {nan, 50}, {3, nan},
    };
    for (size_t l = 0; l < lists.size(); ++l) {
        const bool inOrder = pilot::RoutePath::inOrder(lists[l]);
        EXPECT_EQ(inOrder, l != 3 && l != 4) << "list " << l;
        for (const auto& [from, to] : stretches) {
            std::vector<float> plain, found;
            for (const Bend& b : lists[l])
                if (b.s >= from && b.s <= to) plain.push_back(b.speed);
            pilot::RoutePath::forBendsWithin(lists[l], inOrder, from, to, [&](const Bend& b) { found.push_back(b.speed); });
            EXPECT_EQ(found, plain) << "list " << l << ", " << from << " .. " << to;
        }
    }
}

// ---- what the judge was told, as the table says it ----

TEST(AutoplayEvents, RuleEventsFromWhatTheCarMet) {
    using K = WitnessedEvent::Kind;
    auto ev = [](K k, const char* name, float speed = 0, const char* tag = "Untagged") {
        WitnessedEvent e;
        e.kind = k;
        e.name = name;
        e.tag = tag;
        e.speed = speed;
        return e;
    };
    struct Case {
        std::vector<WitnessedEvent> in;
        std::string summary;
        bool penalty;
    };
    const Case cases[] = {
        // A stop zone the game switched off while the car stood in it reports no exit: obeyed.
        {{ev(K::Enter, "Stopplz")}, "stop ok", false},
        {{ev(K::Enter, "Stopplz"), ev(K::Exit, "Stopplz")}, "stop ran -20", true},
        {{ev(K::Enter, "peoplemove"), ev(K::Exit, "peoplemove")}, "pedestrians ignored -20", true},
        {{ev(K::Enter, "signlred"), ev(K::Exit, "signlred")}, "red light run -20", true},
        {{ev(K::Enter, "signlred")}, "-", false},  // the light turned green round it
        {{ev(K::Enter, "yield", 29.9f)}, "gave way +20", false},
        {{ev(K::Enter, "yield", 30.0f)}, "yield ignored -20", true},
        {{ev(K::Enter, "checkpoint"), ev(K::Enter, "checkpoint"), ev(K::Enter, "Coins")}, "checkpoint +20 x2, coin +10", false},
        {{ev(K::Collision, "cone", 0, "fail")}, "hit cone (strike)", true},
        {{ev(K::Collision, "cone", 0, "Fail")}, "hit cone -10 (strike)", true},
        {{ev(K::Collision, "house", 0)}, "crash into house", false},
        {{ev(K::Enter, "notenter"), ev(K::Exit, "notenter")}, "no entry -20", true},
        {{ev(K::Enter, "bay", 0, "FinishP")}, "parked", false},
        {{ev(K::Enter, "nothing of the rules")}, "-", false},
    };
    for (const auto& c : cases) {
        auto events = ruleEvents(c.in);
        EXPECT_EQ(summarizeEvents(events), c.summary);
        bool penalty = std::any_of(events.begin(), events.end(), [](const RuleEvent& e) { return e.penalty; });
        EXPECT_EQ(penalty, c.penalty) << c.summary;
        EXPECT_EQ(summarizeEvents(events, true) != "-", c.penalty) << c.summary;
    }
}

// ---- levels on several threads ----

// Every level plays in its own engine on its own thread, with the game's process-wide records kept
// per thread: the table is the serial one, row for row, in both driving styles.
TEST(AutoplayThreads, ParallelTableEqualsSerialTable) {
    for (DrivingStyle style : {DrivingStyle::Careful, DrivingStyle::Reckless}) {
        AutoplayOptions o;
        o.assetsDir = STOPLINE_ASSET_DIR;
        o.style = style;
        const std::vector<LevelChoice> levels = allLevels();
        auto table = [&](const std::vector<LevelRun>& runs) {
            std::ostringstream out;
            printAutoplayTable(runs, style, out, 0);
            return out.str();
        };
        const std::string serial = table(playLevels(levels, o, 1));
        const std::string parallel = table(playLevels(levels, o, 6));
        EXPECT_EQ(parallel, serial) << (style == DrivingStyle::Reckless ? "reckless" : "careful");
        EXPECT_NE(serial.find("40 levels"), std::string::npos);
    }
}

}  // namespace
}  // namespace stopline::testing
