#pragma once
// What the engine's audio sources are playing, as voices mixed into sample frames: the part of the
// sound output that knows no audio device. The desktop feeds SDL's audio callback from it, the browser
// an OpenAL (Web Audio) stream.
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace stopline {
class Engine;
struct AudioClip;
}  // namespace stopline

namespace stopline::desktop {

class VoiceMixer {
public:
    explicit VoiceMixer(int sampleRate = 44100) : rate_(sampleRate) {}
    void setSampleRate(int rate) { rate_ = rate; }
    int sampleRate() const { return rate_; }
    // Matches the voices to the sources playing now: new plays start, stopped ones end, volumes and
    // pitches follow. Call once a frame on the game's thread.
    void update(Engine& engine);
    // Adds `frames` frames of `channels` interleaved samples into `out` (clamped to -1..1). Any thread.
    void mix(float* out, int frames, int channels);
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
    std::shared_ptr<const std::vector<float>> samplesOf(const AudioClip* clip);

    int rate_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::map<const AudioClip*, std::shared_ptr<const std::vector<float>>> clips_;
};

}  // namespace stopline::desktop
