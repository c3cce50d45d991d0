/*
 * Adds movementVector times the frame's delta time to the position, so speed is independent of
 * frame rate; a zero vector writes nothing.
 */
#include "world/movement.h"

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

STOPLINE_COMPONENT(Movement) { t.field("movementVector", &Movement::movementVector); }

void Movement::update() {
    if (movementVector == glm::vec3(0)) return;
    GameObject& o = gameObject();
    o.setPosition(o.position() + movementVector * static_cast<float>(engine().deltaTime()));
}

}  // namespace stopline
