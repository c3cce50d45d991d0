#pragma once
#include "state/pref_keys.h"

namespace stopline {

// Coin change: read "coins", add the signed amount, write back, at once. Never clamped at zero.
// Returns the new balance.
int changeCoins(int amount);
int coinBalance();

// The advertisement gate for locked content.
enum class GateResult {
    AlreadyOpen,  // the key exists and is not 0: open the content
    OpenedNow,    // internet reachable: the key was written and saved; show the rewarded overlay and open
    NoInternet,   // nothing written: show the no-internet notice for 2 seconds
};
GateResult passAdGate(const keys::AdUnlock& gate);
// The watch-advertisement badge is hidden only when the key holds exactly the value written.
bool adBadgeEarned(const keys::AdUnlock& gate);

}  // namespace stopline
