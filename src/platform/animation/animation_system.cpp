/*
 * Keeps the list of playing animators, advances them once a frame, and loads the clip and
 * controller library that they look names up in. Animators join through add when they start and
 * leave through remove when they stop, while afterSequences walks the list with the engine's time.
 * The advancing_ flag ties these together: a removal during the walk only blanks its slot, so the
 * indices stay valid until the pass ends.
 */
#include "platform/animation/animation_system.h"

#include <algorithm>
#include <filesystem>

#include "platform/animation/animator.h"

namespace stopline {

namespace {
[[maybe_unused]] const bool registered = (registerEngineSystem(
    160, [](Engine& e) -> std::unique_ptr<EngineSystem> { return std::make_unique<AnimationSystem>(e); }), true);
}  // namespace

AnimationSystem* AnimationSystem::current() {
    Engine* e = Engine::current();
    return e ? e->system<AnimationSystem>() : nullptr;
}

const AnimationLibrary& AnimationSystem::library() {
    if (!loaded_) {
        // Set before loading, so a failed load is not tried and logged again on later calls.
        loaded_ = true;
        const std::string& dir = engine_.config().assetsDir;
        if (!dir.empty()) {
            std::string error;
            library_ = AnimationLibrary::shared((std::filesystem::path(dir) / "animations").string(), error);
            if (!library_) engine_.logError(error);
        }
    }
    static const AnimationLibrary empty;
    return library_ ? *library_ : empty;
}

void AnimationSystem::setLibrary(AnimationLibrary lib) {
    library_ = std::make_shared<const AnimationLibrary>(std::move(lib));
    loaded_ = true;
}

void AnimationSystem::add(Animator* a) {
    if (std::find(playing_.begin(), playing_.end(), a) == playing_.end()) playing_.push_back(a);
}

void AnimationSystem::remove(Animator* a) {
    auto it = std::find(playing_.begin(), playing_.end(), a);
    if (it == playing_.end()) return;
    if (advancing_) *it = nullptr;  // compacted once the frame's pass is over
    else playing_.erase(it);
}

size_t AnimationSystem::playingCount() const {
    return static_cast<size_t>(std::count_if(playing_.begin(), playing_.end(), [](Animator* a) { return a != nullptr; }));
}

void AnimationSystem::afterSequences() {
    double now = engine_.time();
    // The pass goes by index because add may grow playing_ and move its storage while an animator
    // advances.
    advancing_ = true;
    // Animators started during the pass were applied when they started; they advance next frame.
    for (size_t i = 0, n = playing_.size(); i < n; ++i)
        if (Animator* a = playing_[i]) a->advance(now);
    advancing_ = false;
    std::erase(playing_, nullptr);
}

}  // namespace stopline
