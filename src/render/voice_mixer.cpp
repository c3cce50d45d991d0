/*
 * Turns the audio sources that are playing into one mixed stream of samples. Once a frame update()
 * scans the scene, lists the voices it wants and carries the play position over for those already
 * sounding, while mix() advances these positions as it fills each buffer. Both sides share the
 * voice list under the mutex. The clip cache is used without the lock, so whatever touches it has
 * to stay on the game's thread.
 */
#include "render/voice_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/media/audio_source.h"
#include "platform/physics/physics_components.h"
#include "platform/scene/engine.h"
#include "render/sound_recipes.h"

namespace stopline::desktop {

// Holds the lock for the whole buffer, so the voice list cannot be swapped halfway through. The
// final clamp covers the sum with whatever `out` held before, so the caller must hand in
// initialised samples.
void VoiceMixer::mix(float* out, int frames, int channels) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& v : voices_) {
        const auto& s = *v.samples;
        if (s.empty()) continue;
        auto n = static_cast<double>(s.size());
        for (int f = 0; f < frames; ++f) {
            if (v.position >= n) {
                if (!v.loop) break;
                v.position = std::fmod(v.position, n);
            }
            // Linear interpolation: position 10.25 gives 0.75 of sample 10 plus 0.25 of sample 11.
            // Past the last sample a loop blends into sample 0 and a one-shot repeats its last
            // one.
            auto i = static_cast<size_t>(v.position);
            double frac = v.position - static_cast<double>(i);
            size_t j = i + 1 < s.size() ? i + 1 : (v.loop ? 0 : i);
            float x = static_cast<float>(s[i] * (1 - frac) + s[j] * frac) * v.gain;
            for (int c = 0; c < channels; ++c) out[f * channels + c] += x;
            v.position += v.rate;
        }
    }
    for (int i = 0; i < frames * channels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

std::shared_ptr<const std::vector<float>> VoiceMixer::samplesOf(const AudioClip* clip) {
    auto it = clips_.find(clip);
    if (it != clips_.end()) return it->second;
    auto s = std::make_shared<const std::vector<float>>(makeClipSamples(clip->recipe, clip->length, rate_));
    clips_[clip] = s;
    return s;
}

void VoiceMixer::update(Engine& engine) {
    std::vector<Voice> want;
    engine.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            auto* src = dynamic_cast<const AudioSource*>(c.get());
            if (!src || !src->enabled() || !src->clip || !src->isPlaying()) continue;
            Voice v;
            v.key = src;
            v.startedAt = src->startedAt();
            v.samples = samplesOf(src->clip);
            v.loop = src->loop;
            v.gain = src->mute ? 0.0f : src->volume();
            v.rate = std::clamp(src->pitch, 0.05f, 4.0f);
            if (isEngineRecipe(src->clip->recipe)) {
                // The engine hum follows the car it belongs to.
                const VehicleController* vc = nullptr;
                for (const GameObject* a = &o; a && !vc; a = a->parent()) vc = a->getComponent<VehicleController>();
                if (vc) {
                    // At half of maxspeed k is 0.5, so the rate is multiplied by 0.75 + 0.7 =
                    // 1.45; a maxspeed of 0 gives the standing factor, 0.75.
                    float k = vc->maxspeed > 0 ? std::clamp(vc->speed / vc->maxspeed, 0.0f, 1.2f) : 0.0f;
                    v.rate *= 0.75f + 1.4f * k;
                    float level = vc->engineVolume > 0 ? vc->engineVolume : vc->idleEngineVolume;
                    v.gain *= level;
                }
            }
            want.push_back(std::move(v));
        }
    });
    double now = engine.time();
    // Locked only now, after the clips' samples have been made, so that work does not hold up
    // mix().
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Voice> next;
    for (Voice& w : want) {
        auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.key == w.key; });
        // A source that was restarted has a new start time, so it fails this test and does not
        // inherit the old position.
        if (it != voices_.end() && it->startedAt == w.startedAt && it->samples == w.samples) {
            it->gain = w.gain;
            it->rate = w.rate;
            it->loop = w.loop;
            next.push_back(std::move(*it));
        } else {
            // A new play: start where the game's clock says it should be by now.
            w.position = std::max(0.0, (now - w.startedAt) * rate_ * w.rate);
            next.push_back(std::move(w));
        }
    }
    voices_ = std::move(next);
}

void VoiceMixer::clearClips() {
    stopAll();
    clips_.clear();
}

void VoiceMixer::stopAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.clear();
}

int VoiceMixer::voiceCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(voices_.size());
}

}  // namespace stopline::desktop
