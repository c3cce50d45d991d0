#pragma once
// Scrolls the main texture of its renderer's material sideways with game time.
#include "platform/scene/game_object.h"
#include "platform/media/render_components.h"

namespace stopline {

class ScrollMaterial : public Component {
public:
    STOPLINE_TYPE_NAME(ScrollMaterial);
    float scrollSpeed = 0;  // texture widths per second
    CompRef<MeshRenderer> rend;  // cached at creation

    void awake() override;
    void update() override;

private:
    bool reported_ = false;
};

}  // namespace stopline
