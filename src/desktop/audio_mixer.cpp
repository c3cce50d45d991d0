/*
 * Feeds the engine's sounds to SDL: update() passes the engine to the voices on the caller's
 * thread, while SDL pulls samples from the same voices through callback() on its own thread.
 */
#include "desktop/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL.h>

#include "platform/scene/engine.h"
#include "render/sound_recipes.h"

namespace stopline::desktop {

AudioMixer::AudioMixer() = default;

AudioMixer::~AudioMixer() {
    // Closing waits for a running callback, so none can touch voices_ once the members are
    // destroyed.
    if (device_) SDL_CloseAudioDevice(device_);
}

bool AudioMixer::open(std::string& error) {
    if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &AudioMixer::callback;
    want.userdata = this;
    // Only the rate may differ from the request; SDL converts the rest, so the callback can write
    // floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        error = SDL_GetError();
        return false;
    }
    voices_.setSampleRate(have.freq);
    channels_ = have.channels;
    // The device opens paused, so the rate and channel count are set before the first callback.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioMixer::callback(void* self, unsigned char* stream, int bytes) {
    auto* m = static_cast<AudioMixer*>(self);
    std::memset(stream, 0, static_cast<size_t>(bytes));
    // Bytes to frames: 8192 bytes / 4 per float / 2 channels = 1024.
    m->voices_.mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)) / m->channels_, m->channels_);
}

void AudioMixer::update(Engine& engine) {
    if (device_) voices_.update(engine);
}

void AudioMixer::clearClips() { voices_.clearClips(); }
void AudioMixer::stopAll() { voices_.stopAll(); }
int AudioMixer::voiceCount() const { return voices_.voiceCount(); }

}  // namespace stopline::desktop
