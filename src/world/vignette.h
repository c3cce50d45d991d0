#pragma once
// The flash and sound of hitting an obstacle. The judge switches the vignette on and calls
// flash() and Soounds() on the current instance; 2 s later the flash goes off for good (its
// effect component on the camera is disabled until the scene loads anew).
#include "platform/media/audio_source.h"
#include "platform/scene/game_object.h"

namespace stopline {

class Vignette : public Component {
public:
    STOPLINE_DATA_NAME("Vignate");
    static inline thread_local CompRef<Vignette> inst;  // the current instance

    CompRef<AudioSource> soung0;  // not used
    CompRef<AudioSource> sound1;
    ObjectRef cam;  // carries the post-processing effect

    void awake() override;
    void flash();  // operation "Vignette"
    void Soounds();
    Sequence Vignettecall();
};

}  // namespace stopline
