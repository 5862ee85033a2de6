#pragma once
// The one door between the screens and the adverts. The active network's
// client fills the show and remove slots while it is enabled; a screen that
// waits for an interstitial fills OnWatchedInterstitial. An empty slot is a
// request nobody serves.

#include <functional>
#include <string>

struct AdErrorInfo {
  int code = 0;
  std::string errorMessage;
  bool Empty() const { return code == 0 && errorMessage.empty(); }
};

class AdEvents {
 public:
  using Action = std::function<void()>;
  using Outcome = std::function<void(const AdErrorInfo&)>;

  static Action ShowTopBanner, ShowBottomBanner, ShowRectangle;
  static Action RemoveTopBanner, RemoveBottomBanner, RemoveRectangle, RemoveAll;
  static Action ShowInterstitial;
  static Outcome OnWatchedInterstitial;
  static Action ShowVideoReward;
  static Outcome OnWatchedVideoReward;
  static Outcome OnError;
  static bool IsWatchingVideoAd;

  // Raises a slot when something serves it.
  static void Raise(const Action& slot) {
    if (slot) slot();
  }
  // The interstitial step: `continuation` (what the player asked for) runs
  // when the interstitial has ended or could not be shown, or at once when
  // no network serves interstitials. It never blocks the player.
  static void RunInterstitialStep(std::function<void()> continuation);
  // Runs and clears OnWatchedInterstitial (for a network client).
  static void FinishInterstitial(const AdErrorInfo& error = {});
  // Raises OnError (for a network client).
  static void RaiseError(const AdErrorInfo& error);

  static void ResetForTests();
};
