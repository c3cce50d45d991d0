#pragma once
// The controller of the one-touch scene ("GamePlay_One_Touch"): builds the chosen one-touch level at
// scene start, starts the engine on the player's press and switches the weather. The one-touch judge
// and the in-level panels reach its bindings through `Gamemanager_2::inst`.
#include "platform/scene/assets.h"
#include "platform/media/audio_source.h"
#include "platform/scene/game_object.h"
#include "platform/media/render_components.h"
#include "platform/ui/ui_components.h"
#include "state/pref_keys.h"

namespace stopline {

enum class WeatherLook;  // level/weather_look.h

class Rigidbody;

class Gamemanager_2 : public Component {
public:
    STOPLINE_TYPE_NAME(Gamemanager_2);
    // The controller of the loaded one-touch scene; a weak handle, empty once the scene is gone.
    static inline CompRef<Gamemanager_2> inst;

    RefList<ObjectRef> playercars;     // per MainMenu.CarNo
    RefList<ObjectRef> startpos;       // per MainMenu.LevelNo3
    RefList<ObjectRef> levelContents;  // data name "levels"         // per MainMenu.LevelNo3
    RefList<ObjectRef> speed_car_pos;  // per MainMenu.LevelNo3, where the judge puts the car at the finish
    Prefab* city = nullptr;
    ObjectRef drivecam;
    CompRef<Text> Leveltext;
    ObjectRef enginebn;   // level 0
    ObjectRef enginebn2;  // levels 1..4
    ObjectRef startpnl;
    CompRef<AudioSource> startenginee;
    ObjectRef playerbtn;
    ObjectRef playerbtndummy;
    ObjectRef Button;  // receives the judge's simulated press at the finish
    ObjectRef greenArrow;
    ObjectRef reversrinstrtion;
    ObjectRef losspnl;
    ObjectRef FailedPnl;
    ObjectRef victorypnl;
    ObjectRef Completepanel;
    ObjectRef congratsPanel;  // data name "congrats_pnl"
    ObjectRef allsoundss;
    CompRef<AudioSource> checkpoint;
    CompRef<AudioSource> musicgameplay;
    CompRef<Light> dirctional_light;
    Material* sun_skybox = nullptr;
    Material* snow_skybox = nullptr;
    Material* Night_skybox = nullptr;
    Material* floor = nullptr;
    Material* tree = nullptr;
    Texture* floor_brown = nullptr;
    Texture* floor_snow = nullptr;
    Texture* green_tree = nullptr;
    Texture* snow_tree = nullptr;
    ObjectRef pln_1;
    ObjectRef pln_2;
    ObjectRef Snow_fall;
    ObjectRef watchAddsnow;
    ObjectRef watchAddDay;
    ObjectRef Rewardedloading;
    ObjectRef Netpnl;

    void awake() override;
    void start() override;
    void onDestroy() override;

    // Button bindings.
    void startengine();
    void unlockSnow();  // operation "snow"
    void sunny();
    void night();

    Sequence enginecall();
    Sequence call();
    Sequence Weather_call();
    Sequence Net_Call();

    // playercars[MainMenu.CarNo], or an empty reference (logged) when the list is short.
    ObjectRef chosenCar() const;

private:
    void lockedWeather(const keys::AdUnlock& gate, const ObjectRef& badge, WeatherLook look);
};

}  // namespace stopline
