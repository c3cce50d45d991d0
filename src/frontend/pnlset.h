#pragma once
#include "platform/media/audio_source.h"
#include "platform/scene/game_object.h"
#include "state/pref_keys.h"

namespace stopline {

// Moves the player between the menu panels: main panel, garage, customisation, mode panel and the
// four level lists, with the menu and garage music on the way. Three modes open once behind a
// rewarded advertisement.
class pnlset : public Component {
  public:
    STOPLINE_TYPE_NAME(pnlset);
    ObjectRef manupnl;
    ObjectRef BG;
    ObjectRef garagepnl;
    ObjectRef costomisepnl;
    ObjectRef modepnl;
    ObjectRef schoolcarlvlpnl;  // each level list carries an Animator for its entrance
    ObjectRef lvlpnl;           // driving-mode levels
    ObjectRef lvlpnl2;          // parking levels
    ObjectRef one_touch_lvlpnl;
    ObjectRef loadindpnl;
    ObjectRef loadingrewrd;  // carries the rewarded placement: a video is asked for when it shows
    ObjectRef Netpnl;
    ObjectRef watchAdParking;
    ObjectRef watchAdddriving;
    ObjectRef watchAddtouch;
    RefList<ObjectRef> mode_s;
    RefList<ObjectRef> selection_modes;
    ObjectRef garagemusic;
    CompRef<AudioSource> manumusic;

    void start() override;

    void playbtn();
    void garageback();
    void nextgarage();
    void carselect();
    void costomizeback();
    void costomizselect();
    void modeback();
    void mode_selection(int M);
    void schooldriving();
    void drivingmode();
    void parkingmode();
    void One_Touch_prking();
    void schoolcarlvlback();
    void drivinglvlback();
    void prkinglvlback();
    void one_touch_lvlback();

    Sequence playbtncall();
    Sequence garagebackcall();
    Sequence nextgaragecall();
    Sequence costomizselectcall();
    Sequence modebackcall();
    Sequence schooldrivingcall();
    Sequence drivin();
    Sequence pcall();
    Sequence One_Touch();
    Sequence drivingmodecall();
    Sequence parkingmodecall();
    Sequence One_Touch_prking_call();
    Sequence Net_Call();

  private:
    // What one guarded mode needs: its gate, badge, level list and sequences.
    struct GuardedMode {
        const keys::AdUnlock& gate;
        ObjectRef pnlset::*badge;
        ObjectRef pnlset::*list;
        const char* entrance;       // the short sequence of an open mode
        const char* reward;         // the sequence after the reward screen
        bool hidesModePanelAtOnce;  // parking hides the mode panel only after the reward screen
    };
    void openGuarded(const GuardedMode& m);
    void setAnimator(const ObjectRef& panel, bool on);
};

}  // namespace stopline
