#pragma once
// Advances every playing Animator once a frame, after the timed sequences and delayed calls and
// before lateUpdate, in the order the animators started; holds the animation files of the game.
#include <memory>
#include <vector>

#include "platform/animation/animation_library.h"
#include "platform/scene/engine.h"

namespace stopline {

class Animator;

class AnimationSystem : public EngineSystem {
public:
    explicit AnimationSystem(Engine& e) : engine_(e) {}
    static AnimationSystem* current();

    // The clips and controllers under the assets' animations/ folder, read on first use. A bad file
    // is logged once as an error and leaves the library empty.
    const AnimationLibrary& library();
    // For tests and tools: use this library instead of the asset files.
    void setLibrary(AnimationLibrary lib);

    void add(Animator* a);
    void remove(Animator* a);
    size_t playingCount() const;

    void afterSequences() override;

private:
    Engine& engine_;
    std::shared_ptr<const AnimationLibrary> library_;
    bool loaded_ = false;
    std::vector<Animator*> playing_;
    bool advancing_ = false;
};

}  // namespace stopline
