#pragma once
// Unlock recorders: placed on a group's completion panel, each writes the key that opens the next
// level of its group the moment the panel is shown. Keys only go from absent to set ("levels" only
// upwards); a record index outside the group's range writes nothing.
#include "platform/scene/game_object.h"

namespace stopline {

// Parking: "lock" + (LevelNo + 1) = 1, for LevelNo 0..19.
class levelunlock : public Component {
public:
    STOPLINE_TYPE_NAME(levelunlock);
    void onEnable() override;
};

// School driving: "levels" = LevelNo2 + 1 when LevelNo2 is at most 8 and the stored value is smaller.
class SchoolLevelUnlock : public Component {
public:
    STOPLINE_DATA_NAME("LevleLock");
    void onEnable() override;
};

// Driving mode: "unlocked" + (LevelNo2 + 1) = 1, for LevelNo2 10..14.
class levelunlock2 : public Component {
public:
    STOPLINE_TYPE_NAME(levelunlock2);
    void onEnable() override;
};

// One touch: "unlockedT" + (LevelNo3 + 1) = 1, for LevelNo3 0..4.
class levelunlock3 : public Component {
public:
    STOPLINE_TYPE_NAME(levelunlock3);
    void onEnable() override;
};

}  // namespace stopline
