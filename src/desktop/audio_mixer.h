#pragma once
// Plays what the engine's audio sources are playing, through SDL's audio device. Without a device the
// game is silent and carries on.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    struct Voice {
        const void* key = nullptr;
        double startedAt = 0;
        std::shared_ptr<const std::vector<float>> samples;
        double position = 0;  // in samples
        float gain = 1, rate = 1;
        bool loop = false;
    };
    static void callback(void* self, unsigned char* stream, int bytes);
    void mix(float* out, int frames);
    std::shared_ptr<const std::vector<float>> samplesOf(const AudioClip* clip);

    unsigned device_ = 0;
    int rate_ = 44100;
    int channels_ = 2;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::map<const AudioClip*, std::shared_ptr<const std::vector<float>>> clips_;
};

}  // namespace stopline::desktop
