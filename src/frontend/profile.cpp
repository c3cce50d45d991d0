/*
 * Loads, previews and stores the player's name and picture choices. SelectProfile() and flag() put
 * a choice in a member and highlight it; save() and flagdone() write that member to Prefs and
 * refresh the menu image from it. start() runs the other way, filling labels, images and both
 * index members from Prefs. Gender() and profile_selection() only switch what is shown.
 */
#include "frontend/profile.h"

#include "frontend/show_only.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"
#include "platform/services/prefs.h"
#include "state/pref_keys.h"

namespace stopline {

namespace {
constexpr const char* kDefaultName = "Jorvo";  // the placeholder's name while none is stored
}  // namespace

void Profile::start() {
    Nameholder->setText(Prefs::getString(keys::PlayerName, kDefaultName));
    Menunameholder->setText(Prefs::getString(keys::PlayerName));
    // Without a stored 1, which save() and flagdone() both write, the images keep the sprites the
    // scene gave them.
    if (Prefs::getInt(keys::Setit) == 1) {
        int stored = Prefs::getInt(keys::Profile);
        MenuProfileImage->setSprite(Picture[stored]);
        flagProfileImage->setSprite(flaag[stored]);
    }
    // Both pending indexes begin at the stored one, so a confirmation without a new pick writes
    // the same number back: stored 3 stays 3.
    ProfileIndex = Prefs::getInt(keys::Profile);
    Index_flag = Prefs::getInt(keys::Profile);
    // The 7 is the marker left by SelectProfile(), which does not store the index, so after an
    // unsaved pick the highlight falls on the last stored avatar.
    if (Prefs::getInt(keys::profile) == 7) showOnly(charselcton, ProfileIndex);
}

void Profile::SelectProfile(int pro) {
    ProfileIndex = pro;
    showOnly(charselct, pro);
    showOnly(charselcton, pro);
    if (auto* field = nemebarbtn.getComponent<InputField>())
        field->interactable = true;
    else
        reportSceneFault("Profile: no InputField on nemebarbtn");
    // Only the marker is remembered now; the avatar itself waits for save().
    Prefs::setInt(keys::profile, 7);
}

void Profile::save() {
    // An untouched field saves the name its placeholder shows.
    std::string name = Nametext->text();
    // With nothing stored and nothing typed, start() has put "Jorvo" in the placeholder, so
    // "Jorvo" is saved.
    if (name.empty()) name = Nameholder->text();
    PlayerName = name;
    Prefs::setString(keys::PlayerName, PlayerName);
    // Read back from Prefs, so this must come after the write above.
    Menunameholder->setText(Prefs::getString(keys::PlayerName));
    Prefs::setInt(keys::Profile, ProfileIndex);
    Prefs::setInt(keys::Setit, 1);
    MenuProfileImage->setSprite(Picture[Prefs::getInt(keys::Profile)]);
}

void Profile::profile_selection(int P) {
    showOnly(profile_s, P);
    showOnly(profile_panls, P);
}

// The gender is only highlighted, never stored.
void Profile::Gender(int G) {
    showOnly(Gender_s, G);
}

// The choice waits in Index_flag, and the menu's flag image does not change until flagdone().
void Profile::flag(int F) {
    Index_flag = F;
    showOnly(flag_s, F);
}

void Profile::flagdone() {
    Prefs::setInt(keys::Profile, Index_flag);
    Prefs::setInt(keys::Setit, 1);
    flagProfileImage->setSprite(flaag[Prefs::getInt(keys::Profile)]);
}

STOPLINE_COMPONENT(Profile) {
    t.field("Nametext", &Profile::Nametext)
        .field("Nameholder", &Profile::Nameholder)
        .field("Menunameholder", &Profile::Menunameholder)
        .field("MenuProfileImage", &Profile::MenuProfileImage)
        .field("flagProfileImage", &Profile::flagProfileImage)
        .field("Picture", &Profile::Picture)
        .field("flaag", &Profile::flaag)
        .field("charselct", &Profile::charselct)
        .field("charselcton", &Profile::charselcton)
        .field("Gender_s", &Profile::Gender_s)
        .field("flag_s", &Profile::flag_s)
        .field("profile_s", &Profile::profile_s)
        .field("profile_panls", &Profile::profile_panls)
        .field("nemebarbtn", &Profile::nemebarbtn)
        .field("PlayerName", &Profile::PlayerName)
        .field("ProfileIndex", &Profile::ProfileIndex)
        .field("Index_flag", &Profile::Index_flag)
        .op("SelectProfile", &Profile::SelectProfile)
        .op("save", &Profile::save)
        .op("profile_selection", &Profile::profile_selection)
        .op("Gender", &Profile::Gender)
        .op("flag", &Profile::flag)
        .op("flagdone", &Profile::flagdone);
}

}  // namespace stopline
