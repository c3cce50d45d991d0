#pragma once
// The game's sound in the page: the voices of the engine's audio sources, mixed by the same mixer as
// on the desktop, streamed through emscripten's OpenAL (Web Audio underneath). Browsers start sound
// only after the player touches the page, so resume() is called from the first press or key.
#include <string>
#include <vector>

#include "render/voice_mixer.h"

namespace stopline {
class Engine;
}

namespace stopline::web {

class WebAudio {
public:
    ~WebAudio();
    bool open(std::string& error);  // false (and silence) when the page gives no sound
    void resume();
    // Once a frame: follows the sources and tops up the stream.
    void update(Engine& engine);
    void setPaused(bool paused);

private:
    static constexpr int kBufferFrames = 1024;
    static constexpr int kBuffers = 4;
    void fill(unsigned buffer);

    void* device_ = nullptr;
    void* context_ = nullptr;
    unsigned source_ = 0;
    unsigned buffers_[kBuffers] = {};
    desktop::VoiceMixer voices_;
    std::vector<float> mix_;
    std::vector<short> pcm_;
    bool paused_ = false;
};

}  // namespace stopline::web
