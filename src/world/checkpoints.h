#pragma once
// A checkpoint marker that the player car passes: the marker goes and a chime plays.
#include "platform/media/audio_source.h"
#include "platform/scene/game_object.h"

namespace stopline {

class checkpoints : public Component {
public:
    STOPLINE_TYPE_NAME(checkpoints);
    ObjectRef Pre;                  // the marker to hide
    CompRef<AudioSource> Chksound;  // the chime

    void onTriggerEnter(GameObject& other) override;
};

}  // namespace stopline
