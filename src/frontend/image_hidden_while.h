#pragma once
// Keeps an object's image off while another object is on: a level's "not yet played" star stays off
// while the level's lock is shown. Only the image's own switch is touched, so whatever shows and hides
// the object itself keeps doing so.
#include "platform/scene/game_object.h"

namespace stopline {

class ImageHiddenWhile : public Component {
public:
    STOPLINE_TYPE_NAME(ImageHiddenWhile);
    ObjectRef other;

    void onEnable() override { lateUpdate(); }
    void lateUpdate() override;
};

}  // namespace stopline
