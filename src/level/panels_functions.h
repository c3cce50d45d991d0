#pragma once
// The in-level buttons of both gameplay scenes: pause and resume, restart, next level, home, the
// control-type switch, the weather views and web links; and the coin totals of the result panels.
#include "platform/media/audio_source.h"
#include "platform/scene/game_object.h"
#include "level/coin_text.h"
#include "level/found_component.h"
#include "platform/ui/ui_components.h"
#include "state/selection_record.h"

namespace stopline {

// Inherits the record static, so `panels_Functions::mode` is the one the menu reads and clears.
class panels_Functions : public Component, public panels_FunctionsState {
public:
    STOPLINE_TYPE_NAME(panels_Functions);

    ObjectRef Lodingpanel;
    ObjectRef Lodingpanel_parking;
    ObjectRef Ads_Lodingpanel;
    ObjectRef loadingrewrd;
    ObjectRef pausepanel;
    ObjectRef playerbtn;
    ObjectRef blkpnl;
    ObjectRef allsoundss;
    ObjectRef Netpnl;
    ObjectRef musicSchool;
    RefList<ObjectRef> playercars;
    RefList<ObjectRef> weatherViews;  // data name "weatherS"
    CompRef<Text> totalrewrd, totalrewrdfail, totalrewrd_parking, totalrewrdfail_p;
    CompRef<AudioSource> music_School_Driving, music_Driving;

    void start() override;
    void update() override;

    void pause();
    void Resume();
    void Restart_school_Driving();
    void Restart();  // by the level's mode (the pause panel's RESTART)
    void Restart_parking();
    void Restart_One_Touch();
    void Home();
    void Next_School_driving();
    void Next();
    void Next_One_Touch();
    void Streeingctrl();
    void Buttonctrl();
    void showWeather(int w);  // operation "weathers"
    void OpenUrl(std::string url);

    Sequence Pausecall();
    Sequence adcall();
    Sequence Net_Call();
    Sequence Homecall();
    Sequence Restart_school_Driving_call();
    Sequence Restart_parking_call();
    Sequence Restart_One_Touch_call();
    Sequence Next_call();
    Sequence Next_School_driving_call();
    Sequence Next_One_Touch_call();

private:
    void switchControl(int control);
    void goHomeToModePanel();

    CoinText coinText_;
    FoundComponent<Text> balanceLabels_[4];  // of the four labels the balance is shown on
};

// The parking music of the scene's level controller. Only the school-driving scene has parking
// levels; the one-touch controller has no parking music, so there this finds nothing.
AudioSource* parkingMusicOfLevelController();

}  // namespace stopline
