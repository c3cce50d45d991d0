// Weather gates, the snow-offer panel and the music playlist of the school-driving scene.
#include <fstream>
#include <sstream>

#include "level_scene.h"
#include "platform/services/pref_store.h"
#include "platform/services/prefs.h"
#include "platform/media/render_components.h"

namespace stopline::testing {
namespace {

// What the preference file on disk holds right now.
std::optional<PrefMap> storedOnDisk(Engine& e) {
    // Reads the file itself and not Prefs, whose values in memory would not show whether they had
    // been saved.
    std::ifstream in(e.prefs().filePath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return PrefStore::parse(ss.str(), nullptr);
}

// Counts the saves recorded in the trace. Callers clear the trace first to count those of a single
// press.
int savesIn(const Trace& t) {
    int n = 0;
    for (const auto& l : t.lines()) n += l.find(" save") != std::string::npos ? 1 : 0;
    return n;
}

// One locked weather described through member pointers, so the same tests run for snow and night:
// the button's method, the preference it writes, the badge it hides and the sky it sets.
struct GateCase {
    const char* name;
    void (Gamemanager::*press)();
    const char* key;
    int value;
    ObjectRef Gamemanager::*badge;
    Material* Gamemanager::*sky;
};

class WeatherGate : public SchoolScene, public ::testing::WithParamInterface<GateCase> {};

TEST_P(WeatherGate, FirstPressWritesAndSavesAtOnceAndBrakesTheCarForThreeSeconds) {
    const GateCase& c = GetParam();
    schoolLevel(1);
    // Drops the lines of the set-up, so that the save count covers this press alone.
    engine().trace().clear();
    (gm().*c.press)();
    // No frame has run since the press, so the save must have happened inside the call.
    auto disk = storedOnDisk(engine());
    ASSERT_TRUE(disk.has_value());
    ASSERT_TRUE(disk->count(c.key)) << "the unlock is on disk before any frame";
    EXPECT_EQ(std::get<int32_t>(disk->at(c.key)), c.value);
    EXPECT_EQ(savesIn(engine().trace()), 1);
    EXPECT_FALSE((gm().*c.badge)->activeSelf());
    EXPECT_TRUE(gm().Rewardedloading->activeSelf());
    EXPECT_EQ(engine().renderSettings().skybox, gm().*c.sky);
    EXPECT_FLOAT_EQ(body().drag, 5);
    // The brake lasts three seconds: still on at 2.95, off at 3.05 together with the overlay.
    runFor(2.95);
    EXPECT_FLOAT_EQ(body().drag, 5);
    runFor(0.1);
    EXPECT_FLOAT_EQ(body().drag, 0.01f);
    EXPECT_FALSE(gm().Rewardedloading->activeSelf());

    // Open from now on: no overlay, no brake, no second save.
    gm().sunny();
    // Cleared after sunny() so that only the second press is counted. Going back to the sunny look
    // first means the sky check below needs that press to set the weather again.
    engine().trace().clear();
    (gm().*c.press)();
    EXPECT_EQ(engine().renderSettings().skybox, gm().*c.sky);
    EXPECT_FALSE(gm().Rewardedloading->activeSelf());
    EXPECT_FLOAT_EQ(body().drag, 0.01f);
    EXPECT_EQ(savesIn(engine().trace()), 0);
}

TEST_P(WeatherGate, WithoutInternetNothingChangesButTheNotice) {
    const GateCase& c = GetParam();
    schoolLevel(1);
    engine().setInternet(false);
    Material* skyBefore = engine().renderSettings().skybox;
    (gm().*c.press)();
    EXPECT_FALSE(Prefs::has(c.key));
    EXPECT_EQ(engine().renderSettings().skybox, skyBefore);
    EXPECT_TRUE((gm().*c.badge)->activeSelf());
    EXPECT_TRUE(gm().Netpnl->activeSelf());
    // The night look switches this light off, so it also shows that no part of the look was
    // applied.
    EXPECT_TRUE(gm().dirctional_light->enabled());
    runFor(2.05);
    EXPECT_FALSE(gm().Netpnl->activeSelf());
}

TEST_P(WeatherGate, AnyNonZeroValueOpensTheWeatherWithoutTouchingIt) {
    const GateCase& c = GetParam();
    // 1 is neither snow's 4 nor night's 5. It opens the gate, yet the badge is still there after
    // set-up and goes only with the press.
    Prefs::setInt(c.key, 1);
    schoolLevel(1);
    EXPECT_TRUE((gm().*c.badge)->activeSelf()) << "the badge hides only at the exact value";
    // An open weather needs no connection, so the press must work and show no notice.
    engine().setInternet(false);
    (gm().*c.press)();
    EXPECT_EQ(engine().renderSettings().skybox, gm().*c.sky);
    EXPECT_FALSE((gm().*c.badge)->activeSelf());
    // The stored 1 stays and is not raised to the value a first press would write.
    EXPECT_EQ(Prefs::getInt(c.key), 1);
    EXPECT_FALSE(gm().Netpnl->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Looks, WeatherGate,
                         ::testing::Values(GateCase{"snow", &Gamemanager::unlockSnow, "AdShownSnow", 4,
                                                    &Gamemanager::watchAddsnow, &Gamemanager::snow_skybox},
                                           GateCase{"night", &Gamemanager::night, "AdShownnight", 5,
                                                    &Gamemanager::watchAddnigh, &Gamemanager::Night_skybox}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchoolScene, NightKeepsTheDayTexturesAndTheSunOff) {
    schoolLevel(14);  // starts in snow
    // With the key already stored, night() applies its look directly, without the overlay or the
    // brake.
    Prefs::setInt("AdShownnight", 5);
    gm().night();
    EXPECT_EQ(gm().floor->mainTexture, gm().floor_brown);
    EXPECT_EQ(gm().tree->mainTexture, gm().green_tree);
    EXPECT_FALSE(gm().Snow_fall->activeSelf());
    EXPECT_TRUE(gm().pln_1->activeSelf());
    EXPECT_FALSE(gm().pln_2->activeSelf());
    EXPECT_FALSE(gm().dirctional_light->enabled());
    // The ground was turned to snow by the set-up of level 14, and only a new set-up turns it
    // back.
    EXPECT_EQ(gm().ground->mainTexture, gm().snow_tex) << "the looks leave the ground alone";
}

TEST_F(SchoolScene, SnowOfferSlidesAwayAndSettlesSevenSecondsLater) {
    schoolLevel(1);
    Animator& a = *gm().snowOfferAnimator;
    // Set by hand so that the call has something to clear.
    a.setBool("Snowon", true);
    gm().showSnowOffer();
    EXPECT_FALSE(a.getBool("Snowon"));
    EXPECT_TRUE(a.getBool("Snowonoff"));
    // Brackets the seven seconds: the flag is still set at 6.9 and cleared by 7.1.
    runFor(6.9);
    EXPECT_TRUE(a.getBool("Snowonoff"));
    runFor(0.2);
    EXPECT_FALSE(a.getBool("Snowonoff"));
}

TEST_F(SchoolScene, OkReleasesTheCarAfterAnInstruction) {
    schoolLevel(1);
    body().drag = 5;
    gm().ok();
    EXPECT_FLOAT_EQ(body().drag, 0.01f);
}

// Both functions are static and need no scene. Outside the five known entries the time is 25
// seconds. The first entry repeats every five levels from 0 to 9, so level 7 starts at 2, but
// beyond that range it is 0: level 12 gives 0 and not 2.
TEST(Playlist, TimesPerEntryAndFirstEntryPerLevel) {
    const float times[] = {35, 45, 30, 36, 45};
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(Gamemanager::GetWaitTimeForMusic(i), times[i]) << i;
    EXPECT_FLOAT_EQ(Gamemanager::GetWaitTimeForMusic(5), 25);
    EXPECT_FLOAT_EQ(Gamemanager::GetWaitTimeForMusic(-1), 25);
    const int first[] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4};
    for (int l = 0; l < 10; ++l) EXPECT_EQ(Gamemanager::firstMusicEntry(l), first[l]) << l;
    EXPECT_EQ(Gamemanager::firstMusicEntry(12), 0);
    EXPECT_EQ(Gamemanager::firstMusicEntry(-3), 0);
}

TEST_F(SchoolScene, ASixthPlaylistEntryPlaysForTwentyFiveSeconds) {
    schoolLevel(4);
    // One more entry, as a content change would add it.
    GameObject& extra = engine().createObject("entry_5", gm().musicSchool.get());
    // Hidden first, so that finding it active later means the playlist showed it.
    extra.hide();
    gm().bgmusic.items.push_back(ObjectRef(&extra));
    gm().startSequence("musiccall");  // level 4 starts at entry 4
    // Entry 4 lasts 45 seconds, so the new entry 5 is on just after that. It has no time of its
    // own and gets the default 25: still on at 69.95 seconds, off at 70.15, when the list wraps
    // round to entry 0.
    runFor(45.05);
    EXPECT_TRUE(extra.activeSelf());
    runFor(24.9);
    EXPECT_TRUE(extra.activeSelf());
    runFor(0.2);
    EXPECT_FALSE(extra.activeSelf());
    EXPECT_TRUE(gm().bgmusic[0]->activeSelf()) << "back to the first entry";
}

TEST_F(SchoolScene, AnEmptyPlaylistIsAFaultNotAnEndlessLoop) {
    schoolLevel(0);
    gm().bgmusic.items.clear();
    gm().startSequence("musiccall");
    // With no entry there is nothing to wait for, so the sequence must end during the start call.
    // A loop that never waits would not give control back.
    EXPECT_EQ(gm().runningSequences("musiccall"), 0);
    EXPECT_EQ(sceneFaults(), 1);
}

}  // namespace
}  // namespace stopline::testing
