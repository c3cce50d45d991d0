#pragma once
// Plays what the engine's audio sources are playing, through SDL's audio device. Without a device the
// game is silent and carries on.
#include <string>

#include "render/voice_mixer.h"

namespace stopline {
class Engine;
struct AudioClip;
}  // namespace stopline

namespace stopline::desktop {

class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    // Opens the default output; false (and silence) when there is none.
    bool open(std::string& error);
    bool isOpen() const { return device_ != 0; }
    // Matches the voices to the sources playing now: new plays start, stopped ones end, volumes and
    // pitches follow. Call once a frame on the main thread.
    void update(Engine& engine);
    void clearClips();  // the clips of another engine come next
    void stopAll();
    int voiceCount() const;

private:
    static void callback(void* self, unsigned char* stream, int bytes);

    unsigned device_ = 0;
    int channels_ = 2;
    VoiceMixer voices_;
};

}  // namespace stopline::desktop
