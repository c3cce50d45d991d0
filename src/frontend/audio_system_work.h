#pragma once
// Applies the menu's music switch in a level scene: shows the matching switch face and, with the
// music off, silences the level's music sources.
#include "platform/media/audio_source.h"
#include "platform/scene/game_object.h"

namespace stopline {

class AudioSystemWork : public Component {
public:
    STOPLINE_TYPE_NAME(AudioSystemWork);
    bool All_Misics = false;
    RefList<CompRef<AudioSource>> SoundClipS;
    ObjectRef M_on_School, M_off_School;
    ObjectRef M_on_driving, M_off_driving;
    ObjectRef M_on_parking, M_off_parking;
    int i = 0;  // the source that gets the stored "Music" volume

    void start() override;
};

}  // namespace stopline
