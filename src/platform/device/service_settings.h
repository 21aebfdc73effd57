// The outside services' configuration: every identifier and test knob, with its test value.
//
// Each is a text value in the settings store (ob::Settings, platform/settings/settings.h) under
// the key below; a key that is absent or empty reads as the test value given here, so a fresh
// install serves test advertisements to test identifiers. A release build or a tester writes the
// real values into the store (for example with the sqlite3 tool on <data dir>/settings.db, or
// ob::Settings::setString in a test); nothing else in the game holds an identifier.
// Read them on the game thread (the store is not shared with the services' threads).
#pragma once
#include <string>
#include <string_view>

namespace ob::services {

struct ServiceSetting {
  std::string_view key;
  std::string_view testValue;   // Read when the key is absent or empty
  std::string_view meaning;
};

// Advertising identifiers (the banner, interstitial and rewarded units of the first service; the
// game and placements of the second).
inline constexpr ServiceSetting kAdIdBanner{"AdId_Banner", "ca-app-pub-3940256099942544/6300978111", "banner unit"};
inline constexpr ServiceSetting kAdIdInterstitial{"AdId_Interstitial", "ca-app-pub-3940256099942544/1033173712",
                                                  "interstitial unit"};
inline constexpr ServiceSetting kAdIdRewardedVideo{"AdId_RewardedVideo", "ca-app-pub-3940256099942544/5224354917",
                                                   "rewarded unit"};
inline constexpr ServiceSetting kAdGameId{"AdGameId", "0000000", "game identifier of the second service"};
inline constexpr ServiceSetting kAdRewardedPlacement{"AdRewardedPlacement", "Rewarded_Android", "rewarded placement"};
inline constexpr ServiceSetting kAdInterstitialPlacement{"AdInterstitialPlacement", "Interstitial_Android",
                                                         "interstitial placement"};
// The store listing the rate-us dialog opens (an https: or market: address).
inline constexpr ServiceSetting kStoreListingUrl{"StoreListingUrl", "market://details?id=com.outbreak.game",
                                                 "store listing address"};

// How the test advertisements behave, so that every path can be walked.
inline constexpr ServiceSetting kAdTestLoadDelay{"AdTest.LoadDelay", "1", "seconds from a load to its answer"};
inline constexpr ServiceSetting kAdTestFillRate{"AdTest.FillRate", "1", "share of loads that get an advertisement, 0..1"};
// "none"; "load": every load fails; "show": every show fails; "skip": the viewer closes each
// full-screen advertisement early (1 second in, or half its countdown when shorter).
inline constexpr ServiceSetting kAdTestFailure{"AdTest.Failure", "none", "failure mode"};
inline constexpr ServiceSetting kAdTestShowSeconds{"AdTest.ShowSeconds", "5", "countdown of a full-screen advertisement"};
inline constexpr ServiceSetting kAdTestInitDelay{"AdTest.InitDelay", "0.5", "seconds the second service takes to initialise"};
// Network reachability: "1" reports no network whatever the real state (testing).
inline constexpr ServiceSetting kForceOffline{"Device.ForceOffline", "0", "1 forces reachability off"};

std::string text(const ServiceSetting& setting);   // The stored text, or the test value
// The text as a number; the test value's when the stored text is not one (with a warning).
double number(const ServiceSetting& setting);

}  // namespace ob::services
