#pragma once
// On an object that can knock pedestrians over: a pedestrian it hits falls and cries out.
#include "platform/media/audio_source.h"
#include "platform/scene/game_object.h"

namespace stopline {

class PedestrianKnockdown : public Component {
public:
    STOPLINE_DATA_NAME("FalligDown");
    CompRef<AudioSource> Boy;
    CompRef<AudioSource> Girl;

    void onCollisionEnter(GameObject& other) override;
};

}  // namespace stopline
