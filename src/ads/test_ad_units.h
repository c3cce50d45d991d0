#pragma once
// The ad network's published test unit ids. They fill in ids that the first scene leaves empty and
// replace every id while the manager's test switch (ShowTestAds) is on. The app-open pair differs:
// the fill-in is not the id used in test mode.

namespace stopline::ads {

inline constexpr const char* kTestBannerId = "ca-app-pub-3940256099942544/6300978111";
inline constexpr const char* kTestInterstitialId = "ca-app-pub-3940256099942544/1033173712";
inline constexpr const char* kTestRewardedInterstitialId = "ca-app-pub-3940256099942544/5354046379";
inline constexpr const char* kTestRewardedVideoId = "ca-app-pub-3940256099942544/5224354917";
inline constexpr const char* kFillInAppOpenId = "ca-app-pub-3940256099942544/3419835294";
inline constexpr const char* kTestModeAppOpenId = "ca-app-pub-3940256099942544/9257395921";

}  // namespace stopline::ads
