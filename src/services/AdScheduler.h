#pragma once
// When interstitials come: the reservation flag shared by matches and the
// challenge mode, and the challenge play-time account, both in the stored
// settings so that they survive a restart; the stage timer lives in memory
// only (a stage cut short by closing the app adds nothing).

#include <cstdint>
#include <functional>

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

  // The screens' interstitial moments (each continuation is what the player
  // asked for; it runs after the advert, or at once without one):
  // the main screen opening in a random, friend or bot match.
  static void OnMatchScreenOpened() { ReserveInterstitial(); }
  // The result screen's buttons: always the interstitial step.
  static void RunResultInterstitial(std::function<void()> continuation);
  // The title screen's random and friend match buttons: the step only when
  // an interstitial is reserved (a match left without the result screen).
  static void RunReservedInterstitial(std::function<void()> continuation);
  // A tapped solo stage: the reserved interstitial, then the timer starts
  // and `startStage` runs.
  static void OnStageTapped(std::function<void()> startStage);
  // Leaving a stage with the leave button: its time is not counted.
  static void OnStageLeft() { StopChallengeTimer(); }
  // A cleared stage: its time is counted; a new answer after 60 s of stage
  // time (or with a reservation) brings the interstitial before the clear dialog.
  static void OnStageCleared(bool isNewAnswer, std::function<void()> openClearDialog);

  static void ResetForTests();

 private:
  static std::int64_t startTime;  // UTC milliseconds
  static bool hasTimerStarted;
};
