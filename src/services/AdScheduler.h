#pragma once
// When interstitials come: the reservation flag shared by matches and the
// challenge mode, and the challenge play-time account, both in the stored
// settings so that they survive a restart; the stage timer lives in memory
// only (a stage cut short by closing the app adds nothing).

#include <cstdint>

class AdScheduler {
 public:
  static constexpr int limitTime = 60;  // seconds of stage time per challenge interstitial

  static void ReserveInterstitial();
  static void CancelInterstitialReservation();
  static bool IsInterstitialReserved();
  static void ReserveChallengeInterstitial() { ReserveInterstitial(); }
  static void CancelChallengeInterstitialReservation() { CancelInterstitialReservation(); }
  static bool IsChallengeInterstitialReserved() { return IsInterstitialReserved(); }

  static void StartChallengeTimer();
  // Whole seconds since the start (0 when not running); stops the timer.
  static int StopChallengeTimer();
  static void UpdateChallengTime(int addTime);
  static void ResetChallengeTime();
  static void SetChallengeTime(int time);
  static int ChallengeTime();
  static bool IsOverLimitTime();
  static bool HasTimerStarted() { return hasTimerStarted; }

  static void ResetForTests();

 private:
  static std::int64_t startTime;  // UTC milliseconds
  static bool hasTimerStarted;
};
