#pragma once
#include <string>

#include "platform/scene/game_object.h"

namespace stopline {

// The splash scene: logo, description, the privacy notice that waits for the player's consent, then
// the advertising and speed notices and a loading screen before "Main Menu".
class Splash : public Component {
  public:
    STOPLINE_TYPE_NAME(Splash);
    ObjectRef logo;
    ObjectRef descrptionn;
    ObjectRef privacypnl;
    ObjectRef advertidemnt;
    ObjectRef SPEEDPNL;
    ObjectRef loadingpnl;

    void start() override;

    void OK();                      // the consent button of the privacy notice
    void OpenUrl(std::string url);  // the privacy-policy link

    Sequence functioncall();
    Sequence loadiingcall();
};

}  // namespace stopline
