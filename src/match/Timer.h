#pragma once
// The clock of a match puzzle: 60 seconds, cut to a 5-second last chance as
// soon as one side solves. It reads no clock itself: the controller feeds a
// millisecond stamp every frame (device milliseconds since the puzzle began
// in a bot match, the relay's server clock online), and the remaining time
// is always a difference of two readings, so nothing pauses it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/StepSequence.h"

class Timer {
 public:
  enum class TimerMode : std::int32_t { Normal = 0, LastChance = 1 };

  static constexpr float s_matchTime = 60;
  static constexpr float s_lastChanceTime = 5;

  static TimerMode CurrentTimerMode;
  static float RemainingTime;
  static std::int32_t LocalStartTimerStamp;
  // Device UTC milliseconds at which the puzzle began (bot match only).
  static std::optional<std::int64_t> LocalStartDateTime;
  static std::int32_t LastChanceStartTimerStamp;
  static bool IsTimeUpCalled;
  // Per finished puzzle in play order: the solve time in ms, or -1.
  static std::vector<std::int32_t> myCompletedTimeList;
  static std::vector<std::int32_t> opponentCompletedTimeList;

  // New empty completed-time lists.
  static void Initialize();
  // Both start a puzzle's clock and allow its time-up again.
  static void ResetLocalStartTimerStamp(std::int32_t timerStamp);
  static void ResetLocalStartDateTime(std::optional<std::int64_t> dateTime);
  static void SetTimerMode(TimerMode mode) { CurrentTimerMode = mode; }
  static void SetLastChanceStartTimerStamp(std::int32_t timerStamp) { LastChanceStartTimerStamp = timerStamp; }

  static void UpdateTimer(std::int32_t ms_timerStamp);
  // True on the first call at which the time is over, false after that until
  // the next puzzle's reset: one time-up per puzzle, whichever limit ran out.
  static bool IsExpired();
  // Sum of the player's solve times (entries above 0).
  static int GetTotalTimeForSolvedPuzzles();

  // The gauge's fill: the remaining time over the 60 seconds.
  static float GaugeFillAmount() { return RemainingTime / s_matchTime; }

  static void ResetForTests();
};

// The "Hurry Up!" cut-in's rules, without its pictures: what the label says
// and what one frame does. The screen part applies the decision.
class HurryUpRules {
 public:
  static constexpr const char* HurryUpLabel = "Hurry Up!";
  static constexpr float TickSeconds = 0.25f;

  // "Hurry Up!" while more than 4 seconds are left, then RemainingTime + 1
  // without decimals, halves rounded up (5, 4, 3, 2, 1).
  static std::string Label(float remainingTime);

  struct FrameInput {
    float remainingTime = Timer::s_matchTime;
    bool isInterval = false;
    bool tickRunning = false;
    bool cutInShown = false;
    // The player has no result on the current puzzle yet, or the sudden
    // death is being played.
    bool applies = false;
  };
  struct FrameDecision {
    bool stopTick = false;
    bool hideCutIn = false;
    // Fire "CutIn", play the cut-in sound, start the ticks, show the images.
    bool startCutIn = false;
    std::optional<std::string> label;  // set when the label is updated
  };
  static FrameDecision Frame(const FrameInput& in);
  // FrameInput::applies from the progress record: the player's status on
  // the current puzzle is still not-yet, or the sudden death is played.
  static bool CutInApplies();
  // Whether the tick sequence plays another tick.
  static bool KeepTicking(float remainingTime) { return remainingTime > 0; }
  // The tick sequence: while time is left, one tick (the screen plays
  // "HurryUpTimerTick") every 0.25 s of game time; it ends by itself.
  static StepSequence Ticks(std::function<void()> playTick);
};

// The one-second guard shared by the buttons that start a mode or open a
// screen: a press counts when a second has passed since the last counted one.
class PushTimer {
 public:
  static constexpr double IntervalTime = 1.0;
  static std::optional<std::int64_t> startTime;  // UTC ms of the last counted press

  static void StartPushTimer();
  static bool IsAcceptable();
  // IsAcceptable, and if so StartPushTimer: what a guarded button does.
  static bool TryPush();
  static void ResetForTests() { startTime.reset(); }
};
