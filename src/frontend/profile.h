#pragma once
#include <string>

#include "platform/scene/assets.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui_components.h"

namespace stopline {

// The profile screen: the player's name, avatar, gender and flag, and how the menu shows them.
// The avatar and the flag share the stored "Profile" index: the last confirmation wins for both.
class Profile : public Component {
  public:
    STOPLINE_TYPE_NAME(Profile);
    CompRef<Text> Nametext;        // what was typed into the name field
    CompRef<Text> Nameholder;      // the name field's placeholder
    CompRef<Text> Menunameholder;  // the name on the menu
    CompRef<Image> MenuProfileImage;
    CompRef<Image> flagProfileImage;
    RefList<Sprite*> Picture;  // avatars
    RefList<Sprite*> flaag;    // flags, indexed like the avatars
    RefList<ObjectRef> charselct;
    RefList<ObjectRef> charselcton;
    RefList<ObjectRef> Gender_s;
    RefList<ObjectRef> flag_s;
    RefList<ObjectRef> profile_s;
    RefList<ObjectRef> profile_panls;
    ObjectRef nemebarbtn;  // carries the name input field

    // Private state, registered so that scenarios can read it.
    std::string PlayerName;
    int ProfileIndex = 0;
    int Index_flag = 0;

    void start() override;

    void SelectProfile(int pro);
    void save();
    void profile_selection(int P);
    void Gender(int G);
    void flag(int F);
    void flagdone();
};

}  // namespace stopline
