/*
 * Keeps one OpenAL source playing from a small ring of mono 16-bit buffers. open() fills and
 * queues them all, then update() refills and requeues those the source has finished, so fill() is
 * the single place where voices become samples. A zero source_ marks sound that never opened, and
 * update() then does nothing.
 */
#include "web/web_audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "render/sound_recipes.h"

namespace stopline::web {

WebAudio::~WebAudio() {
    // The source goes before its buffers, since OpenAL refuses to delete a buffer still attached
    // to a source.
    if (source_) {
        alSourceStop(source_);
        alDeleteSources(1, &source_);
        alDeleteBuffers(kBuffers, buffers_);
    }
    if (context_) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context_));
    }
    if (device_) alcCloseDevice(static_cast<ALCdevice*>(device_));
}

bool WebAudio::open(std::string& error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no audio device";
        return false;
    }
    // Stored before the context is tried, so the destructor closes the device even when open()
    // fails below.
    device_ = device;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        error = "no audio context";
        return false;
    }
    context_ = context;
    voices_.setSampleRate(desktop::kSampleRate);
    alGenSources(1, &source_);
    alGenBuffers(kBuffers, buffers_);
    for (unsigned b : buffers_) fill(b);
    alSourceQueueBuffers(source_, kBuffers, buffers_);
    alSourcePlay(source_);
    return true;
}

void WebAudio::resume() {
    // The page's audio context starts suspended until the player does something.
    EM_ASM({
        if (typeof AL !== 'undefined' && AL.currentCtx && AL.currentCtx.audioCtx && AL.currentCtx.audioCtx.state !== 'running')
            AL.currentCtx.audioCtx.resume();
    });
}

void WebAudio::fill(unsigned buffer) {
    // Starts from zeros, so while paused the buffer is queued as silence.
    mix_.assign(kBufferFrames, 0.0f);
    if (!paused_) voices_.mix(mix_.data(), kBufferFrames, 1);
    pcm_.resize(kBufferFrames);
    // Scales to 16 bits: 1.0 becomes 32767, and -0.5 gives -16383.5, rounded to -16384.
    for (int i = 0; i < kBufferFrames; ++i) pcm_[static_cast<size_t>(i)] = static_cast<short>(std::lround(mix_[static_cast<size_t>(i)] * 32767.0f));
    alBufferData(buffer, AL_FORMAT_MONO16, pcm_.data(), static_cast<ALsizei>(pcm_.size() * sizeof(short)), desktop::kSampleRate);
}

void WebAudio::update(Engine& engine) {
    if (!source_) return;
    voices_.update(engine);
    ALint done = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &done);
    // Each finished buffer returns to the back of the queue, which keeps playback in order.
    while (done-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source_, 1, &b);
        fill(b);
        alSourceQueueBuffers(source_, 1, &b);
    }
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);  // it ran dry (a slow frame): start again
}

void WebAudio::setPaused(bool paused) {
    paused_ = paused;
    if (paused) voices_.stopAll();
}

}  // namespace stopline::web
