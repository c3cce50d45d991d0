/*
 * Keeps the playing state of a sound source and notes plays, stops and volume changes in the
 * engine's record, without handling sound data. Playing stores the game time, and isPlaying
 * compares that time with the clip's length when asked, so no work per frame is needed to end a
 * clip. Enabling can start playback and disabling ends it.
 */
#include "platform/media/audio_source.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/scene/field_traits.h"

namespace stopline {

void AudioSource::setVolume(float v) {
    v = std::clamp(v, 0.f, 1.f);
    // Compared after clamping, so writing 1.5 to a source already at 1 records nothing.
    if (v == volume_) return;
    volume_ = v;
    if (Engine* e = Engine::current(); e && gameObject().isLive())
        e->record("volume", gameObject().path() + " " + formatFloat(v));
}

bool AudioSource::isPlaying() const {
    if (!playing_) return false;
    if (loop || !clip) return true;
    // A clip that is not looped ends by itself.
    Engine* e = Engine::current();
    // Pitch scales the play time: a 3 second clip at pitch 1.5, started at 10, plays until 12. The
    // floor of 0.01 keeps a zero or negative pitch from breaking the division.
    return e && e->time() < startedAt_ + clip->length / std::max(pitch, 0.01f);
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) return;
    playing_ = true;
    startedAt_ = engine().time();
    engine().record("play", gameObject().path() + " " + (clip ? clip->name : std::string("none")));
}

// Leaves playing_ and startedAt_ alone, so isPlaying and stop take no notice of a one-shot.
void AudioSource::playOneShot(AudioClip* c) {
    if (!isActiveAndEnabled() || !c) return;
    engine().record("play", gameObject().path() + " " + c->name);
}

void AudioSource::stop() {
    if (!playing_) return;
    playing_ = false;
    if (Engine* e = Engine::current(); e && gameObject().isLive()) e->record("stop", gameObject().path());
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    if (playing_) {
        playing_ = false;
        if (Engine* e = Engine::current()) e->record("stop", gameObject().path());
    }
}

STOPLINE_ENGINE_COMPONENT(AudioSource) {
    t.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .field("pitch", &AudioSource::pitch)
        .property("volume", &AudioSource::getVolume, &AudioSource::setVolume);
}

}  // namespace stopline
