#pragma once
// The controller of the "School_car_driving" scene: builds the chosen parking, school-driving or
// driving-mode level, runs the school-driving intro, the engine start and seatbelt, the weather
// looks and the music playlist, and owns the scene bindings that the panels and the rule judge use.
#include "level/coin_text.h"
#include "platform/scene/assets.h"
#include "platform/media/audio_source.h"
#include "platform/scene/game_object.h"
#include "platform/media/render_components.h"
#include "platform/ui/ui_components.h"
#include "state/pref_keys.h"

namespace stopline {

enum class WeatherLook;  // level/weather_look.h

class Gamemanager : public Component {
public:
    STOPLINE_TYPE_NAME(Gamemanager);

    // The controller of the loaded scene; set when it is created.
    static inline thread_local CompRef<Gamemanager> instance;

    // ---- labels ----
    CompRef<Text> coinLabel;  // data name "Coins"
    CompRef<Text> Leveltext;
    CompRef<Text> Leveltext_parking;

    // ---- lighting, sky and materials ----
    CompRef<Light> dirctional_light;
    Material* sun_skybox = nullptr;
    Material* snow_skybox = nullptr;
    Material* Night_skybox = nullptr;
    Material* floor = nullptr;
    Material* tree = nullptr;
    Material* ground = nullptr;
    Texture* floor_brown = nullptr;
    Texture* floor_snow = nullptr;
    Texture* green_tree = nullptr;
    Texture* snow_tree = nullptr;
    Texture* green = nullptr;
    Texture* snow_tex = nullptr;
    ObjectRef pln_1, pln_2;
    ObjectRef Snow_fall;

    // ---- city and level content ----
    Prefab* city = nullptr;
    Prefab* prking_city = nullptr;
    RefList<Prefab*> levelPrefabs;  // data name "Levels": the parking courses
    RefList<ObjectRef> position_parking;
    RefList<ObjectRef> levelContents;  // data name "levels": per-level content objects
    RefList<ObjectRef> startpos;
    ObjectRef signalsactiv;
    ObjectRef baloon;
    ObjectRef arow;
    RefList<ObjectRef> Targetfinish;
    ObjectRef Targetlvl5, Targetlvl5of2;
    RefList<ObjectRef> signaslsfsalse, signaslsfsalse2;

    // ---- player car, camera and HUD ----
    RefList<ObjectRef> playercars;
    ObjectRef drivecamera;
    ObjectRef playerbtn;
    ObjectRef Dash_board, coinsbar, lvl_bar_1;
    ObjectRef lvl_bar_2;
    RefList<ObjectRef> lvl_bar_2_text;
    ObjectRef lvl_bar_parking, key_parking;
    ObjectRef Start_engine_btn;
    ObjectRef seasonbtn;
    ObjectRef day_s, snow_s;
    ObjectRef watchAddsnow, watchAddnigh;
    ObjectRef Streeingon_btn, Arrowon_btn;
    ObjectRef Fuel_bar;
    ObjectRef coinsanimation, coinreverse, Coinimage, coinsadd;

    // ---- intro, hints and tutorial ----
    RefList<ObjectRef> startscenecpnls;
    RefList<ObjectRef> cutscenes;
    RefList<ObjectRef> scencscar, scencscarlvl2, scencscarlvl3, scencscarlvl4, scencscarlvl5, scencscarlvl6,
        scencscarlvl7, scencscarlvl8, scencscarlvl9;
    RefList<ObjectRef> testscens;
    ObjectRef skip;
    ObjectRef startenginepnl;
    RefList<ObjectRef> All_Slides;
    RefList<ObjectRef> All_pnls;
    ObjectRef pnlblk, Alll_pnls;

    // ---- sound ----
    CompRef<AudioSource> sound;
    RefList<AudioClip*> allsounds;
    CompRef<AudioSource> checkpointsound, failsound;
    ObjectRef allsoundss;
    CompRef<AudioSource> Music_parkngmode;
    CompRef<AudioSource> music_Driving;
    ObjectRef musicSchool;
    RefList<ObjectRef> bgmusic;

    // ---- panels ----
    ObjectRef losspnl, FailedPnl, fail_parking;
    ObjectRef victorypnl, Completepanel, Completepanel_parking, congratsPanel, schoolCongratsPanel, mode_unlock, pnl1;
    // congratsPanel is the data's "congrats_pnl" (parking), schoolCongratsPanel its "congtrats_pnl".
    ObjectRef snowOffer, Snow_of_btn;       // snowOffer: data name "Snowpnl"
    CompRef<Animator> snowOfferAnimator;  // data name "snowpnl"
    ObjectRef Netpnl;
    ObjectRef Rewardedloading;

    void awake() override;
    void start() override;
    void update() override;

    // ---- buttons ----
    void Skip();
    void enginesound();
    void Seatbelt();
    void Seatbeltgreen();
    void sunny();
    void unlockSnow();     // operation "snow"
    void night();
    void showSnowOffer();  // operation "Snow": slides the snow offer in for 7 s
    void ok();

    // Seconds a playlist entry stays on: 35, 45, 30, 36, 45 for entries 0..4, 25 for any other.
    static float GetWaitTimeForMusic(int index);
    // The playlist entry a school-car level starts at.
    static int firstMusicEntry(int levelNo2);

    // ---- timed sequences ----
    Sequence lvlscencall();
    Sequence snow_mode_call();
    Sequence Skip_call();
    Sequence enginecall();
    Sequence Sealtblt();
    Sequence Seatbeltgreen_Call();
    Sequence Net_Call();
    Sequence snowcall();
    Sequence Weather_call();
    Sequence musiccall();

    // The chosen car, `playercars[MainMenu.CarNo]`.
    ObjectRef playerCar() const;

private:
    void buildParking();
    void buildSchoolCar();
    void applySetupDayLook();
    void lockedWeather(const keys::AdUnlock& gate, const ObjectRef& badge, WeatherLook look);
    void showLookOnScreen(WeatherLook look);
    void showNoInternet();
    void showDrivingHud(int level);

    ObjectRef hint(int n) const { return startscenecpnls[n]; }
    ObjectRef page(int n, int c) const;
    ObjectRef cutscene(int level) const { return cutscenes[level]; }
    ObjectRef part(int level, int c) const;
    ObjectRef part(int level, int c, int d) const;
    ObjectRef demoCar(int level) const;
    void demoSpeed(int level, float v) const;
    void playSound(int k) const;
    void showLevelContent(int level) const { levelContents[level].show(); }

    bool coinsLabelFaultLogged_ = false;
    CoinText coinText_;
};

}  // namespace stopline
