#pragma once
// On an object that can knock pedestrians over: a pedestrian it hits falls and cries out.
#include "platform/audio_source.h"
#include "platform/game_object.h"

namespace stopline {

class FalligDown : public Component {
public:
    STOPLINE_TYPE_NAME(FalligDown);
    CompRef<AudioSource> Boy;
    CompRef<AudioSource> Girl;

    void onCollisionEnter(GameObject& other) override;
};

}  // namespace stopline
