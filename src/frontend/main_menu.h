#pragma once
#include <string>

#include "platform/scene/assets.h"
#include "platform/media/audio_source.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui_components.h"
#include "state/selection_record.h"

namespace stopline {

// The "Main Menu" scene's controller: prepares the menu at start, shows which levels are playable,
// launches the chosen level through the selection record, keeps the music and control settings,
// and runs the garage (car choice, purchase, paint).
class MainMenu : public Component, public MainMenuState {
  public:
    STOPLINE_TYPE_NAME(MainMenu);

    // ---- menu bindings ----
    CompRef<Text> coinLabel;  // data name "Coins"
    CompRef<Text> gragecoins;
    CompRef<AudioSource> Music;
    CompRef<AudioSource> btnsoundd;
    RefList<CompRef<AudioSource>> MusicsClipS;
    ObjectRef MusicOff_btn;
    ObjectRef Musicnon_btn;
    ObjectRef Streeingon_btn;
    ObjectRef Arrowon_btn;
    ObjectRef D_School_Levels;         // child k: button of school-driving level k; its child 0: the lock
    RefList<ObjectRef> lockbuttons;    // parking lock icons, entry k-1 covers level k
    RefList<ObjectRef> plaerbuttons;   // parking level buttons
    RefList<ObjectRef> lockbuttonsM3;  // driving-mode lock icons
    RefList<ObjectRef> plyedlevelsM3;  // driving-mode buttons (0..3) and markers (4..8)
    RefList<ObjectRef> lvltouchL;      // one-touch lock icons (0..3) and markers (4..8)
    RefList<ObjectRef> lvltouchA;      // one-touch level buttons
    RefList<ObjectRef> setting_s;
    RefList<ObjectRef> selection_panls;
    ObjectRef settng_pnl;
    ObjectRef setting_slection;
    ObjectRef profile_pnl;
    ObjectRef manu_pnl;
    ObjectRef mode_pnl;
    ObjectRef Loding_panel;
    ObjectRef Loding_panel_parking;
    ObjectRef slect_profile;
    ObjectRef nemebarbtn;
    Prefab* garage = nullptr;

    // ---- garage bindings ----
    CompRef<Text> busprice;
    ObjectRef SelectBtn;
    ObjectRef nextbn;
    ObjectRef Buy;
    ObjectRef Buy2;
    ObjectRef NoCoinsPanel;
    ObjectRef Netpnl;
    RefList<ObjectRef> costomiizecar;
    RefList<ObjectRef> cartextures;
    RefList<ObjectRef> garagrmusic;
    RefList<ObjectRef> cameras;  // 0..4 used stepping forward, 5..9 stepping back
    ObjectRef maincam;
    Material* car1 = nullptr;
    Material* car2 = nullptr;
    Material* car3 = nullptr;
    Material* car4 = nullptr;
    Material* car5 = nullptr;
    RefList<Texture*> car1textures;  // 25 paint textures

    void start() override;
    void update() override;

    // ---- level launch and lock displays ----
    void Levels(int Lvl);
    void scholcarmode(int Lvl);
    void Levels_one_Touch(int Lvl);
    void unlock(int a);
    void unlock_Levels();
    void unlock_Parking_mode();
    void unlock_one_touch();

    // ---- settings ----
    void Streeingctrl();
    void Buttonctrl();
    void music_onn();  // the music-on face: pressing it turns the music off
    void music_off();  // the music-off face: pressing it turns the music on
    void reversewprk();
    void Yes();
    void OpenUrl(std::string url);
    void PrivacyOptions();
    void setting_selection(int S);
    void profile();

    // ---- garage ----
    void SelectCar();
    void Nextvehicle();
    void Previousvehicle();
    void BuyMethod();
    void adbtn2();
    void tex1car1();
    void tex2car1();
    void tex3car1();
    void tex4car1();
    void tex5car1();

    Sequence LoadingCll();
    Sequence LoadingCll3();
    Sequence LoadingCll4();
    Sequence profileCll();
    Sequence net_call();

    // Price of car 1..4 in coins; 0 for car 0 and anything else.
    static int carPrice(int car);

  private:
    void applyMusicOff();
    void applyMusicOn();
    void setTrackVolumes(float all);
    void showForwardCamera(int car);
    void paint(int t1, int t2, int t3, int t4, int t5, const Color& car4Colour);
    void showOwnedControls();
    void showPurchaseControls(int car);
};

}  // namespace stopline
