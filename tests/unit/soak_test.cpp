// A short soak: the random player runs the whole game from the first scene, and the checks it makes
// (growth bounds, the preference file, the coin ledger) hold. Long runs are `stopline soak`.
#include "app/soak.h"

#include <gtest/gtest.h>

#include <sstream>

namespace stopline {
namespace {

// The sanitizer build runs several times slower: it plays less game time. Its allocator keeps freed
// memory in quarantine (256 MB by default), so resident memory says nothing about leaks there; the
// leak checker does that job.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kGameHours = 0.5;
constexpr bool kMemoryBound = false;
#else
constexpr bool kMemoryBound = true;
constexpr double kGameHours = 1.5;  // past the first hour, where the memory baseline is taken
#endif

SoakOptions shortSoak(uint32_t seed) {
    SoakOptions o;
    o.assetsDir = STOPLINE_ASSET_DIR;
    o.hours = kGameHours;
    o.seed = seed;
    o.checkMinutes = 5;
    if (!kMemoryBound) o.bounds.maxRssGrowthMB = 1e9;
    return o;
}

TEST(SoakTest, RandomPlayKeepsEveryBoundAndEveryCoin) {
    for (uint32_t seed : {1u, 7u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::ostringstream out;
        SoakOptions o = shortSoak(seed);
        o.out = &out;
        SoakResult r = runSoak(o);
        EXPECT_TRUE(r.passed) << r.failure << "\n" << out.str();
        EXPECT_GE(r.gameSeconds, kGameHours * 3600 - 1e-6);
        EXPECT_GE(r.checks, static_cast<int>(kGameHours * 60 / o.checkMinutes));
        // The player really played: it clicked its way through scenes, into levels, and earned coins.
        EXPECT_GT(r.clicks, 100u);
        EXPECT_GT(r.sceneLoads, 3u);
        EXPECT_GT(r.levelLoads, 0u);
        EXPECT_GT(r.pauses, 0u);
        EXPECT_GT(r.adFaults, 0u);
        EXPECT_GT(r.diskFaults, 0u);
        EXPECT_EQ(r.startCoins, 0) << "a fresh install";
        EXPECT_GT(r.coinChanges, 0u);
        EXPECT_GT(r.finalCoins, r.startCoins) << "coins were earned and kept";
        EXPECT_LT(r.maxObjects, o.bounds.maxObjects);
        EXPECT_LT(r.maxSequences, o.bounds.maxSequences);
        EXPECT_LT(r.maxDelayedCalls, o.bounds.maxDelayedCalls);
        EXPECT_NE(out.str().find("soak passed"), std::string::npos) << out.str();
    }
}

TEST(SoakTest, SameSeedPlaysTheSameGame) {
    SoakOptions o = shortSoak(3);
    o.hours = 0.1;
    SoakResult a = runSoak(o);
    SoakResult b = runSoak(o);
    ASSERT_TRUE(a.passed) << a.failure;
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.clicks, b.clicks);
    EXPECT_EQ(a.sceneLoads, b.sceneLoads);
    EXPECT_EQ(a.coinChanges, b.coinChanges);
    EXPECT_EQ(a.finalCoins, b.finalCoins);
}

TEST(SoakTest, ABoundPassedFailsTheRunAtTheCheck) {
    SoakOptions o = shortSoak(1);
    o.hours = 0.1;
    o.checkMinutes = 1;
    o.bounds.maxObjects = 10;  // every scene of the game has more
    SoakResult r = runSoak(o);
    EXPECT_FALSE(r.passed);
    EXPECT_NE(r.failure.find("live objects"), std::string::npos) << r.failure;
    EXPECT_EQ(r.checks, 1);
    EXPECT_LT(r.gameSeconds, 61.0);
}

}  // namespace
}  // namespace stopline
