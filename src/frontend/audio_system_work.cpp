/*
 * Carries the menu's music choice into a level once, at start(): it picks one switch face from the
 * mode and level the menu recorded, then sets the volumes of the level's sources.
 */
#include "frontend/audio_system_work.h"

#include "platform/scene/field_traits.h"
#include "platform/services/prefs.h"
#include "state/pref_keys.h"
#include "state/selection_record.h"

namespace stopline {

void AudioSystemWork::start() {
    using Menu = MainMenuState;
    const bool off = Menu::musicooff;
    // Only ever raised here: a true value set by the scene stays, even with the music on.
    if (off) All_Misics = true;

    // One face is shown; the other is left as the scene has it.
    if (Menu::parking_mode) {
        (off ? M_off_parking : M_on_parking).show();
    } else if (Menu::LevelNo2 < 10) {
        (off ? M_off_School : M_on_School).show();
    } else if (Menu::LevelNo2 <= 14) {
        (off ? M_off_driving : M_on_driving).show();
    }

    // Both the flag and the stored 4 (music off) are needed; otherwise the volumes stay as the
    // scene has them.
    if (All_Misics && Prefs::getInt(keys::MnauMusic) == 4) {
        for (const auto& source : SoundClipS) source->setVolume(0);
        // "Music" is never written, so this source stays at 0 as well.
        SoundClipS[i]->setVolume(Prefs::getFloat(keys::Music, 0.f));
    }
}

STOPLINE_COMPONENT(AudioSystemWork) {
    t.field("All_Misics", &AudioSystemWork::All_Misics)
        .field("SoundClipS", &AudioSystemWork::SoundClipS)
        .field("M_on_School", &AudioSystemWork::M_on_School)
        .field("M_off_School", &AudioSystemWork::M_off_School)
        .field("M_on_driving", &AudioSystemWork::M_on_driving)
        .field("M_off_driving", &AudioSystemWork::M_off_driving)
        .field("M_on_parking", &AudioSystemWork::M_on_parking)
        .field("M_off_parking", &AudioSystemWork::M_off_parking)
        .field("i", &AudioSystemWork::i);
}

}  // namespace stopline
