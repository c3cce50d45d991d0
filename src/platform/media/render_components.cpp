/*
 * Gives the particle system and the camera their behaviour and names the fields of the rendering
 * components. Particle playback is only a flag and a start time, read against the game clock;
 * cameras put themselves on the engine's HeldView list and take themselves off it. Nothing is
 * drawn here.
 */
#include "platform/media/render_components.h"

#include "platform/media/drawn_camera.h"
#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

// Each thread has its own copy, which starts off; a write in one thread is not seen in another.
thread_local bool PostEffect::vignetteOn = false;

void ParticleSystem::play() {
    // Calling it again while playing moves the start, so the full duration runs anew.
    playing_ = true;
    startedAt_ = engine().time();
}

void ParticleSystem::stop() { playing_ = false; }

bool ParticleSystem::isPlaying() const {
    if (!playing_) return false;
    if (loop) return true;
    Engine* e = Engine::current();
    // The flag stays set when the time runs out; the end is worked out here. Started at 4 with a
    // duration of 1, it plays at 4.9 and no longer at 5.
    return e && e->time() < startedAt_ + duration;
}

void ParticleSystem::onEnable() {
    if (playOnAwake) play();
}

// The drawn camera is chosen among the cameras that are on, so each tells its engine when it turns
// on or off instead of the whole scene being searched for cameras.
void Camera::onEnable() {
    if (Engine* e = Engine::current())
        if (HeldView* h = e->system<HeldView>()) h->cameraOn(*this);
}

void Camera::onDisable() {
    // Goes by the list the camera is really in, since the current engine may be another one, or
    // none, by now.
    if (listedIn_) listedIn_->cameraOff(*this);
}

// Without this, a camera destroyed while listed would leave a dangling pointer in the list. After
// onDisable the link is already null and nothing happens.
Camera::~Camera() {
    if (listedIn_) listedIn_->cameraOff(*this);
}

STOPLINE_ENGINE_COMPONENT(MeshRenderer) {
    t.field("mesh", &MeshRenderer::mesh)
        .field("material", &MeshRenderer::material)
        .field("tint", &MeshRenderer::tint)
        .field("castShadows", &MeshRenderer::castShadows);
}

STOPLINE_ENGINE_COMPONENT(Light) {
    t.field("kind", &Light::kind)
        .field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("range", &Light::range)
        .field("shadows", &Light::shadows);
}

STOPLINE_ENGINE_COMPONENT(Camera) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("depth", &Camera::depth)
        .field("background", &Camera::background);
}

STOPLINE_ENGINE_COMPONENT(ParticleSystem) {
    t.field("effect", &ParticleSystem::effect)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("loop", &ParticleSystem::loop)
        .field("duration", &ParticleSystem::duration)
        .field("color", &ParticleSystem::color);
}

STOPLINE_ENGINE_COMPONENT(PostEffect) {
    t.field("vignetteIntensity", &PostEffect::vignetteIntensity).field("vignetteColor", &PostEffect::vignetteColor);
}

}  // namespace stopline
