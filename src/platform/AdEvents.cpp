/*
 * Holds the process-wide slots through which screens ask for adverts and clients answer.
 * RunInterstitialStep parks its continuation in OnWatchedInterstitial, and FinishInterstitial
 * takes it out and runs it.
 */
#include "platform/AdEvents.h"

AdEvents::Action AdEvents::ShowTopBanner, AdEvents::ShowBottomBanner, AdEvents::ShowRectangle;
AdEvents::Action AdEvents::RemoveTopBanner, AdEvents::RemoveBottomBanner, AdEvents::RemoveRectangle,
    AdEvents::RemoveAll;
AdEvents::Action AdEvents::ShowInterstitial;
AdEvents::Outcome AdEvents::OnWatchedInterstitial;
AdEvents::Action AdEvents::ShowVideoReward;
AdEvents::Outcome AdEvents::OnWatchedVideoReward;
AdEvents::Outcome AdEvents::OnError;
bool AdEvents::IsWatchingVideoAd = false;

void AdEvents::RunInterstitialStep(std::function<void()> continuation) {
  if (!ShowInterstitial) {
    if (continuation) continuation();
    return;
  }
  // Filled before ShowInterstitial is called, because a client may finish inside that very call.
  // The error is ignored, so a failed advert lets the player go on just as a watched one does.
  OnWatchedInterstitial = [continuation = std::move(continuation)](const AdErrorInfo&) {
    if (continuation) continuation();
  };
  ShowInterstitial();
}

void AdEvents::FinishInterstitial(const AdErrorInfo& error) {
  // Cleared before it runs: the continuation may start the next step.
  auto handler = std::move(OnWatchedInterstitial);
  // A moved-from std::function has an unspecified value, so only this explicit null guarantees
  // that a second finish does nothing.
  OnWatchedInterstitial = nullptr;
  if (handler) handler(error);
}

void AdEvents::RaiseError(const AdErrorInfo& error) {
  if (OnError) OnError(error);
}

void AdEvents::ResetForTests() {
  ShowTopBanner = ShowBottomBanner = ShowRectangle = nullptr;
  RemoveTopBanner = RemoveBottomBanner = RemoveRectangle = RemoveAll = nullptr;
  ShowInterstitial = ShowVideoReward = nullptr;
  OnWatchedInterstitial = OnWatchedVideoReward = OnError = nullptr;
  IsWatchingVideoAd = false;
}
