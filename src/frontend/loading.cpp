/*
 * Runs one sequence from start(): it suspends for wait(2), then has the engine load the menu,
 * without input.
 */
#include "frontend/loading.h"

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

void Loading::start() {
    startSequence("MainMenucll");
}

Sequence Loading::MainMenucll() {
    co_await wait(2);
    engine().loadScene("Main Menu");
}

STOPLINE_COMPONENT(Loading) {
    t.sequence("MainMenucll", &Loading::MainMenucll);
}

}  // namespace stopline
