/*
 * Turns clock stamps into remaining seconds, reports expiry, and decides from the remaining time
 * what the hurry-up display and tick sound do. A start stamp is set first, UpdateTimer is then
 * called with the current stamp, and IsExpired and the hurry-up rules read the result. PushTimer
 * stands apart and spaces pushes by UTC time.
 */
#include "match/Timer.h"

#include <cmath>
#include <cstdio>

#include "engine/Time.h"
#include "match/Progress.h"

Timer::TimerMode Timer::CurrentTimerMode = Timer::TimerMode::Normal;
float Timer::RemainingTime = Timer::s_matchTime;
std::int32_t Timer::LocalStartTimerStamp = 0;
std::optional<std::int64_t> Timer::LocalStartDateTime;
std::int32_t Timer::LastChanceStartTimerStamp = 0;
bool Timer::IsTimeUpCalled = false;
std::vector<std::int32_t> Timer::myCompletedTimeList;
std::vector<std::int32_t> Timer::opponentCompletedTimeList;
std::optional<std::int64_t> PushTimer::startTime;

namespace {
// The difference of two 32-bit stamps: the relay's clock wraps, and the
// difference taken in 32 bits stays right across the wrap.
std::int32_t Difference(std::int32_t now, std::int32_t start) {
  // Unsigned subtraction wraps by definition, where signed overflow would be undefined. From
  // 2147483647 to -2147483648 the result is 1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(start));
}
}  // namespace

void Timer::Initialize() {
  myCompletedTimeList = {};
  opponentCompletedTimeList = {};
}

void Timer::ResetLocalStartTimerStamp(std::int32_t timerStamp) {
  LocalStartTimerStamp = timerStamp;
  // Arms IsExpired again, which otherwise stays silent after its first report.
  IsTimeUpCalled = false;
}

void Timer::ResetLocalStartDateTime(std::optional<std::int64_t> dateTime) {
  LocalStartDateTime = dateTime;
  IsTimeUpCalled = false;
}

void Timer::UpdateTimer(std::int32_t ms_timerStamp) {
  switch (CurrentTimerMode) {
    case TimerMode::Normal:
      RemainingTime = s_matchTime - static_cast<float>(Difference(ms_timerStamp, LocalStartTimerStamp)) / 1000.0f;
      break;
    case TimerMode::LastChance:
      RemainingTime =
          s_lastChanceTime - static_cast<float>(Difference(ms_timerStamp, LastChanceStartTimerStamp)) / 1000.0f;
      break;
  }
}

bool Timer::IsExpired() {
  // Reports an expiry once until a reset, so the caller that gets true has to act on it.
  if (RemainingTime <= 0 && !IsTimeUpCalled) {
    IsTimeUpCalled = true;
    return true;
  }
  return false;
}

int Timer::GetTotalTimeForSolvedPuzzles() {
  // Summed in 64 bits so that the limit below can be applied before narrowing. Entries of zero or
  // less add nothing.
  long long sum = 0;
  for (std::int32_t t : myCompletedTimeList)
    if (t > 0) sum += t;
  return sum > 2147483647LL ? 2147483647 : static_cast<int>(sum);
}

void Timer::ResetForTests() {
  CurrentTimerMode = TimerMode::Normal;
  RemainingTime = s_matchTime;
  LocalStartTimerStamp = 0;
  LocalStartDateTime.reset();
  LastChanceStartTimerStamp = 0;
  IsTimeUpCalled = false;
  myCompletedTimeList.clear();
  opponentCompletedTimeList.clear();
}

std::string HurryUpRules::Label(float remainingTime) {
  if (remainingTime > 4) return HurryUpLabel;
  // 3.2 seconds gives floor(4.7), shown as 4, and exactly 4 seconds shows 5.
  double shown = std::floor(static_cast<double>(remainingTime) + 1.5);  // + 1, halves up
  if (shown == 0) shown = 0;  // no "-0"
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", shown);
  return text;
}

HurryUpRules::FrameDecision HurryUpRules::Frame(const FrameInput& in) {
  FrameDecision d;
  // Decided before the early returns, so the tick stops during an interval whatever the remaining
  // time.
  if (in.isInterval && in.tickRunning) d.stopTick = true;
  if (in.remainingTime >= 5) {
    d.hideCutIn = true;
    return d;
  }
  d.label = Label(in.remainingTime);
  // At exactly 0 the cut-in is neither started here nor hidden below; hiding waits for a negative
  // time.
  if (in.applies && !in.cutInShown && in.remainingTime > 0 && !in.isInterval) {
    d.startCutIn = true;
    return d;
  }
  if (in.remainingTime < 0) d.hideCutIn = true;
  return d;
}

StepSequence HurryUpRules::Ticks(std::function<void()> playTick) {
  // Reads the shared remaining time afresh after each wait, so the ticking ends only if
  // UpdateTimer keeps running meanwhile.
  while (KeepTicking(Timer::RemainingTime)) {
    if (playTick) playTick();
    co_await WaitSeconds(TickSeconds);
  }
}

bool HurryUpRules::CutInApplies() {
  // The index stays on the last main puzzle in sudden death, where a result already exists, so the
  // status alone would say no.
  return Progress::MyCurrentStatus() == Progress::ProgressStatus::NotYet || Progress::IsSuddenDeath();
}

void PushTimer::StartPushTimer() { startTime = Time::UtcNowMilliseconds(); }

bool PushTimer::IsAcceptable() {
  if (!startTime) return true;
  return static_cast<double>(Time::UtcNowMilliseconds() - *startTime) >= IntervalTime * 1000.0;
}

bool PushTimer::TryPush() {
  if (!IsAcceptable()) return false;
  // Only an accepted push restarts the interval; a refused one does not lengthen the wait.
  StartPushTimer();
  return true;
}
