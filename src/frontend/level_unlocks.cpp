#include "frontend/level_unlocks.h"

#include "platform/scene/field_traits.h"
#include "platform/services/prefs.h"
#include "state/pref_keys.h"
#include "state/selection_record.h"

namespace stopline {

// The writes rely on the store's own persistence: no immediate save.

void levelunlock::onEnable() {
    const int L = MainMenuState::LevelNo;
    if (L >= 0 && L <= 19) Prefs::setInt(keys::lock(L + 1), 1);
}

void SchoolLevelUnlock::onEnable() {
    const int L = MainMenuState::LevelNo2;
    if (L > 8) return;  // the last school-driving level and the driving-mode levels open nothing here
    if (Prefs::getInt(keys::levels) < L + 1) Prefs::setInt(keys::levels, L + 1);
}

void levelunlock2::onEnable() {
    const int L = MainMenuState::LevelNo2;
    if (L >= 10 && L <= 14) Prefs::setInt(keys::unlocked(L + 1), 1);
}

void levelunlock3::onEnable() {
    const int L = MainMenuState::LevelNo3;
    if (L >= 0 && L <= 4) Prefs::setInt(keys::unlockedT(L + 1), 1);
}

STOPLINE_COMPONENT(levelunlock) {}
STOPLINE_COMPONENT(SchoolLevelUnlock) {}
STOPLINE_COMPONENT(levelunlock2) {}
STOPLINE_COMPONENT(levelunlock3) {}

}  // namespace stopline
