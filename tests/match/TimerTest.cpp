// The puzzle clock as the bot controller feeds it, the hurry-up cut-in's
// rules, and the one-second button guard.
#include <gtest/gtest.h>

#include "engine/Clock.h"
#include "engine/Time.h"
#include "MatchTestSupport.h"
#include "match/Timer.h"

namespace {

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Timer::ResetForTests();
    Timer::Initialize();
    Timer::SetTimerMode(Timer::TimerMode::Normal);
    Timer::ResetLocalStartTimerStamp(0);
  }
  void TearDown() override { Timer::ResetForTests(); }

  // What the bot controller does when one side solves at `ms`.
  static void SolveAt(int ms) {
    Timer::SetLastChanceStartTimerStamp(ms);
    Timer::SetTimerMode(Timer::TimerMode::LastChance);
  }
  // Feeds stamps from..to every 16 ms and counts the time-ups.
  static int TimeUpsBetween(int from, int to) {
    int n = 0;
    for (int t = from; t <= to; t += 16) {
      Timer::UpdateTimer(t);
      if (Timer::IsExpired()) ++n;
    }
    return n;
  }
};

}  // namespace

TEST_F(TimerTest, SixtySecondsBeforeAnyPuzzleAndThenCountingDown) {
  EXPECT_FLOAT_EQ(Timer::RemainingTime, 60);
  Timer::UpdateTimer(12'500);
  EXPECT_FLOAT_EQ(Timer::RemainingTime, 47.5f);
  EXPECT_FLOAT_EQ(Timer::GaugeFillAmount(), 47.5f / 60);
  Timer::UpdateTimer(61'000);
  EXPECT_FLOAT_EQ(Timer::RemainingTime, -1);
}

TEST_F(TimerTest, ASolveOpensFiveSecondsForTheOtherSide) {
  Timer::UpdateTimer(20'000);
  SolveAt(20'000);
  Timer::UpdateTimer(20'000);
  EXPECT_FLOAT_EQ(Timer::RemainingTime, 5);
  EXPECT_EQ(TimeUpsBetween(20'000, 24'990), 0);
  Timer::UpdateTimer(25'000);
  EXPECT_FLOAT_EQ(Timer::RemainingTime, 0);
  EXPECT_TRUE(Timer::IsExpired());
  EXPECT_EQ(TimeUpsBetween(25'000, 70'000), 0);  // once per puzzle
}

TEST_F(TimerTest, ASolveAt58SecondsStillGrantsAFullLastChance) {
  EXPECT_EQ(TimeUpsBetween(0, 58'000), 0);
  SolveAt(58'000);
  EXPECT_EQ(TimeUpsBetween(58'000, 62'990), 0);  // past the 60 s, still running
  Timer::UpdateTimer(62'999);
  EXPECT_GT(Timer::RemainingTime, 0);
  EXPECT_EQ(TimeUpsBetween(63'000, 63'000), 1);
}

TEST_F(TimerTest, OneTimeUpPerPuzzleUntilTheNextPuzzlesReset) {
  EXPECT_EQ(TimeUpsBetween(0, 65'000), 1);
  SolveAt(65'000);  // switching mode does not allow another one
  EXPECT_EQ(TimeUpsBetween(65'000, 80'000), 0);

  Timer::SetTimerMode(Timer::TimerMode::Normal);
  Timer::ResetLocalStartTimerStamp(100'000);
  EXPECT_EQ(TimeUpsBetween(100'000, 170'000), 1);

  Timer::ResetLocalStartDateTime(std::int64_t{1'700'000'000'000});
  EXPECT_FALSE(Timer::IsTimeUpCalled);
  EXPECT_TRUE(Timer::IsExpired());  // still over: the reset allowed one more
}

TEST_F(TimerTest, StampsAcrossTheWrapOfThe32BitClock) {
  // The relay's millisecond clock wraps; the difference is taken in 32 bits.
  Timer::ResetLocalStartTimerStamp(INT32_MAX - 999);
  Timer::UpdateTimer(INT32_MIN + 1000);  // 2000 ms later
  EXPECT_FLOAT_EQ(Timer::RemainingTime, 58);
}

TEST_F(TimerTest, TotalOfTheSolvedPuzzlesOnly) {
  Timer::myCompletedTimeList = {12000, -1, 30500};
  EXPECT_EQ(Timer::GetTotalTimeForSolvedPuzzles(), 42500);
  Timer::Initialize();
  EXPECT_TRUE(Timer::myCompletedTimeList.empty());
  EXPECT_EQ(Timer::GetTotalTimeForSolvedPuzzles(), 0);
}

TEST(HurryUpRules, Label) {
  const std::pair<float, const char*> cases[] = {
      {4.5f, "Hurry Up!"}, {4.01f, "Hurry Up!"}, {4.0f, "5"}, {3.6f, "5"}, {3.2f, "4"},
      {2.5f, "4"},  // halves up
      {1.49f, "2"}, {0.4f, "1"},  {0.0f, "1"}, {-0.6f, "0"},
  };
  for (auto [remaining, label] : cases) EXPECT_EQ(HurryUpRules::Label(remaining), label) << remaining;
}

TEST(HurryUpRules, FrameDecisions) {
  using In = HurryUpRules::FrameInput;
  // At exactly 5 s left the cut-in is hidden and nothing starts.
  auto d = HurryUpRules::Frame(In{5.0f, false, false, false, true});
  EXPECT_TRUE(d.hideCutIn);
  EXPECT_FALSE(d.startCutIn);
  EXPECT_FALSE(d.label);
  // Just below 5 s for a player still playing: starts, label "Hurry Up!".
  d = HurryUpRules::Frame(In{4.99f, false, false, false, true});
  EXPECT_TRUE(d.startCutIn);
  EXPECT_EQ(d.label, "Hurry Up!");
  // Once shown it is not started again.
  d = HurryUpRules::Frame(In{3.2f, false, true, true, true});
  EXPECT_FALSE(d.startCutIn);
  EXPECT_FALSE(d.hideCutIn);
  EXPECT_EQ(d.label, "4");
  // A player who already solved (outside the sudden death) gets none.
  d = HurryUpRules::Frame(In{3.0f, false, false, false, false});
  EXPECT_FALSE(d.startCutIn);
  // Not during an interval, and the ticks stop there.
  d = HurryUpRules::Frame(In{3.0f, true, true, false, true});
  EXPECT_FALSE(d.startCutIn);
  EXPECT_TRUE(d.stopTick);
  // Time over: hidden.
  d = HurryUpRules::Frame(In{-0.1f, false, false, true, true});
  EXPECT_TRUE(d.hideCutIn);
  EXPECT_FALSE(d.startCutIn);
  EXPECT_TRUE(HurryUpRules::KeepTicking(0.1f));
  EXPECT_FALSE(HurryUpRules::KeepTicking(0.0f));
}

TEST(PushTimer, OneSecondBetweenCountedPresses) {
  VirtualClock clock;
  Time::SetClock(&clock);
  PushTimer::ResetForTests();
  EXPECT_TRUE(PushTimer::IsAcceptable());  // before the first press
  EXPECT_TRUE(PushTimer::TryPush());
  clock.Advance(0.6);
  EXPECT_FALSE(PushTimer::TryPush());  // 0.6 s later: ignored
  clock.Advance(0.4);
  EXPECT_TRUE(PushTimer::TryPush());  // 1.0 s after the counted press
  clock.Advance(1.0);
  EXPECT_TRUE(PushTimer::TryPush());
  PushTimer::ResetForTests();
  Time::SetClock(nullptr);
}

TEST(HurryUpRules, CutInAppliesWhileThePlayerPlaysOrInSuddenDeath) {
  using namespace matchtest;
  ResetAll();
  StartMatch();
  EXPECT_TRUE(HurryUpRules::CutInApplies());
  Progress::AddMyProgress(PS::Clear);  // solved: the opponent's last chance shows no cut-in
  EXPECT_FALSE(HurryUpRules::CutInApplies());
  Play("", "o");
  Play("oooo", "oooo");
  ASSERT_TRUE(Progress::IsSuddenDeath());
  Progress::AddMyProgress(PS::Clear);
  EXPECT_TRUE(HurryUpRules::CutInApplies());  // except on the sudden-death puzzle
  ResetAll();
}
