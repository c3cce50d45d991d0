#pragma once
#include "platform/scene/game_object.h"

namespace stopline {

// Plays one clip at a volume. The desktop backend mixes what is playing; headless runs keep the state.
class AudioSource : public Component {
public:
    STOPLINE_TYPE_NAME(AudioSource);
    AudioClip* clip = nullptr;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;
    float pitch = 1.0f;

    float volume() const { return volume_; }
    float getVolume() const { return volume_; }
    void setVolume(float v);
    bool isPlaying() const;
    void play();
    void stop();
    void playOneShot(AudioClip* c);
    double startedAt() const { return startedAt_; }

    void onEnable() override;
    void onDisable() override;

private:
    float volume_ = 1.0f;
    bool playing_ = false;
    double startedAt_ = 0;
};

}  // namespace stopline
