#include "state/progress.h"
#include "platform/replay/run_recorder.h"

#include <cstdint>
#include <limits>

#include "platform/scene/engine.h"
#include "platform/services/prefs.h"

namespace stopline {

int changeCoins(int amount) {
    // Widened so that an absurd balance cannot overflow; at the int limits it stops there.
    int64_t next = static_cast<int64_t>(Prefs::getInt(keys::coins)) + amount;
    if (next > std::numeric_limits<int32_t>::max()) next = std::numeric_limits<int32_t>::max();
    if (next < std::numeric_limits<int32_t>::min()) next = std::numeric_limits<int32_t>::min();
    Prefs::setInt(keys::coins, static_cast<int>(next));
    if (RunRecorder* run = RunRecorder::current(); run && amount != 0)
        run->note(amount > 0 ? "reward" : "fine", amount > 0 ? "coins won" : "coins lost", amount);
    return static_cast<int>(next);
}

int coinBalance() {
    // Read every frame by the coin labels: kept while the store is unchanged (one cache per thread,
    // as each thread runs its own engine).
    thread_local uint64_t readAt = 0;  // no store has stamp 0
    thread_local int balance = 0;
    const uint64_t now = Prefs::stamp();
    if (now != readAt) {
        balance = Prefs::getInt(keys::coins);
        readAt = now;
    }
    return balance;
}

GateResult passAdGate(const keys::AdUnlock& gate) {
    if (Prefs::has(gate.key) && Prefs::getInt(gate.key) != 0) return GateResult::AlreadyOpen;
    if (!engine().internetReachable()) return GateResult::NoInternet;
    Prefs::setInt(gate.key, gate.value);
    Prefs::save();
    return GateResult::OpenedNow;
}

bool adBadgeEarned(const keys::AdUnlock& gate) { return Prefs::getInt(gate.key) == gate.value; }

}  // namespace stopline
