#include "services/AdScheduler.h"

#include "engine/StoredSettings.h"
#include "engine/Time.h"
#include "services/SaveData.h"
#include "services/SaveKeys.h"

std::int64_t AdScheduler::startTime = 0;
bool AdScheduler::hasTimerStarted = false;

void AdScheduler::ReserveInterstitial() { SaveData::SetBool(Const::SaveKeys::InterstitialReserve, true); }
void AdScheduler::CancelInterstitialReservation() { SaveData::SetBool(Const::SaveKeys::InterstitialReserve, false); }
bool AdScheduler::IsInterstitialReserved() { return SaveData::GetBool(Const::SaveKeys::InterstitialReserve, false); }

void AdScheduler::StartChallengeTimer() {
  if (hasTimerStarted) return;
  hasTimerStarted = true;
  startTime = Time::UtcNowMilliseconds();
}

int AdScheduler::StopChallengeTimer() {
  if (!hasTimerStarted) return 0;
  hasTimerStarted = false;
  std::int64_t elapsed = Time::UtcNowMilliseconds() - startTime;
  // A clock set back counts as no time rather than as a debt.
  return elapsed > 0 ? static_cast<int>(elapsed / 1000) : 0;
}

int AdScheduler::ChallengeTime() { return StoredSettings::GetInt(Const::SaveKeys::ChallengeTime, 0); }
void AdScheduler::UpdateChallengTime(int addTime) { SetChallengeTime(ChallengeTime() + addTime); }
void AdScheduler::ResetChallengeTime() { SetChallengeTime(0); }
void AdScheduler::SetChallengeTime(int time) { StoredSettings::SetInt(Const::SaveKeys::ChallengeTime, time); }
bool AdScheduler::IsOverLimitTime() { return ChallengeTime() >= limitTime; }

void AdScheduler::ResetForTests() {
  startTime = 0;
  hasTimerStarted = false;
}
