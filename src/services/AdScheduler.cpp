/*
 * Decides when an interstitial comes and what runs around it. The reservation flag and the sum of
 * stage seconds are stored, while the stage's start time is only in memory. A tapped stage starts
 * the timer; leaving or clearing it stops the timer, but only clearing adds the seconds to the
 * sum. Continuations are handed to AdEvents, so the next screen waits for the advert step.
 */
#include "services/AdScheduler.h"

#include "engine/StoredSettings.h"
#include "platform/AdEvents.h"
#include "engine/Time.h"
#include "services/SaveData.h"
#include "services/SaveKeys.h"

std::int64_t AdScheduler::startTime = 0;
bool AdScheduler::hasTimerStarted = false;

void AdScheduler::ReserveInterstitial() { SaveData::SetBool(Const::SaveKeys::InterstitialReserve, true); }
void AdScheduler::CancelInterstitialReservation() { SaveData::SetBool(Const::SaveKeys::InterstitialReserve, false); }
bool AdScheduler::IsInterstitialReserved() { return SaveData::GetBool(Const::SaveKeys::InterstitialReserve, false); }

void AdScheduler::StartChallengeTimer() {
  // A second start keeps the first start time, so a running stage loses no seconds.
  if (hasTimerStarted) return;
  hasTimerStarted = true;
  startTime = Time::UtcNowMilliseconds();
}

int AdScheduler::StopChallengeTimer() {
  if (!hasTimerStarted) return 0;
  hasTimerStarted = false;
  // Whole seconds are kept and the rest is dropped: 59,999 ms gives 59.
  std::int64_t elapsed = Time::UtcNowMilliseconds() - startTime;
  // A clock set back counts as no time rather than as a debt.
  return elapsed > 0 ? static_cast<int>(elapsed / 1000) : 0;
}

int AdScheduler::ChallengeTime() { return StoredSettings::GetInt(Const::SaveKeys::ChallengeTime, 0); }
void AdScheduler::UpdateChallengTime(int addTime) { SetChallengeTime(ChallengeTime() + addTime); }
void AdScheduler::ResetChallengeTime() { SetChallengeTime(0); }
void AdScheduler::SetChallengeTime(int time) { StoredSettings::SetInt(Const::SaveKeys::ChallengeTime, time); }
bool AdScheduler::IsOverLimitTime() { return ChallengeTime() >= limitTime; }

void AdScheduler::RunResultInterstitial(std::function<void()> continuation) {
  AdEvents::RunInterstitialStep([continuation = std::move(continuation)] {
    // Cancelled only in the continuation, so the reservation is still stored if the app ends
    // before that.
    CancelInterstitialReservation();
    if (continuation) continuation();
  });
}

void AdScheduler::RunReservedInterstitial(std::function<void()> continuation) {
  if (!IsInterstitialReserved()) {
    if (continuation) continuation();
    return;
  }
  CancelInterstitialReservation();
  AdEvents::RunInterstitialStep(std::move(continuation));
}

void AdScheduler::OnStageTapped(std::function<void()> startStage) {
  auto start = [startStage = std::move(startStage)] {
    // The timer starts after the advert step, so the advert does not count as stage time.
    StartChallengeTimer();
    if (startStage) startStage();
  };
  if (!IsChallengeInterstitialReserved()) {
    start();
    return;
  }
  CancelChallengeInterstitialReservation();
  AdEvents::RunInterstitialStep(std::move(start));
}

void AdScheduler::OnStageCleared(bool isNewAnswer, std::function<void()> openClearDialog) {
  // The time is added before the limit is checked, so the stage just cleared counts: 45 stored
  // seconds plus 20 make 65, which reaches the limit of 60.
  UpdateChallengTime(StopChallengeTimer());
  auto open = [openClearDialog = std::move(openClearDialog)] {
    CancelChallengeInterstitialReservation();
    if (openClearDialog) openClearDialog();
  };
  if (isNewAnswer && (IsOverLimitTime() || IsChallengeInterstitialReserved())) {
    ResetChallengeTime();
    // Kept only if the app ends during the advert: the next stage tap shows one.
    ReserveChallengeInterstitial();
    AdEvents::RunInterstitialStep(std::move(open));
    return;
  }
  open();
}

void AdScheduler::ResetForTests() {
  startTime = 0;
  hasTimerStarted = false;
}
