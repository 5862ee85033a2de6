/*
 * Ends a match by taking an outcome snapshot and then updating the player record, with separate
 * paths for finishing and retiring. Each path takes the snapshot first, so levelBefore and
 * expBefore still hold the old values when the later User calls run. Without a record it returns
 * the computed EXP and result beside the default level 1 and EXP 0.
 */
#include "match/MatchEnding.h"

#include "match/EXP.h"
#include "match/Progress.h"
#include "match/Timer.h"
#include "services/User.h"

MatchEnding::Outcome MatchEnding::Before(int totalEXP, bool isWin) {
  Outcome o;
  o.totalEXP = totalEXP;
  o.isWin = isWin;
  if (User::Self) {
    o.levelBefore = User::Self->level;
    o.expBefore = User::Self->exp;
  }
  return o;
}

// Needs a non-null User::Self; both callers have already returned when it is null.
void MatchEnding::CountPuzzles() {
  Stats& stats = User::Self->stats;
  // A cleared sudden death is included, so 3 main clears plus that one pass 4 to both the average
  // and the solved total.
  int solved = Progress::GetSolvedPuzzleCount();
  stats.UpdateAverageAnswerTime(Timer::GetTotalTimeForSolvedPuzzles(), solved);
  stats.UpdateSolvedPuzzleCount(solved);
  stats.UpdateTriedPuzzleCount(Progress::GetTriedPuzzleCount());
}

MatchEnding::Outcome MatchEnding::FinishRandomOrBotMatch() {
  Outcome o = Before(EXP::CalculateTotalEXP(), Progress::IsWin());
  if (!User::Self) return o;
  User::Self->stats.UpdateMatchCount(o.isWin);
  User::Self->stats.UpdateWinningStreak(o.isWin);
  CountPuzzles();
  User::UpdateStatus(o.totalEXP, o.isWin);
  return o;
}

MatchEnding::Outcome MatchEnding::RetireRandomOrBotMatch() {
  Outcome o = Before(0, false);
  if (!User::Self) return o;
  User::Self->stats.UpdateMatchCount(false);
  User::Self->stats.UpdateWinningStreak(false);
  CountPuzzles();
  // A surrender is a loss for the rating too, whatever the standing was.
  User::UpdateStatus(0, false);
  return o;
}

MatchEnding::Outcome MatchEnding::FinishFriendMatch() {
  Outcome o = Before(EXP::CalculateTotalEXP(), Progress::IsWin());
  if (!User::Self) return o;
  User::Self->stats.UpdateFriendMatchCount(o.isWin);
  User::UpdateExp(o.totalEXP);
  User::UpdateLevel();
  User::UpdateMatchRecord();
  return o;
}

MatchEnding::Outcome MatchEnding::RetireFriendMatch() {
  Outcome o = Before(0, false);
  if (!User::Self) return o;
  User::Self->stats.UpdateFriendMatchCount(false);
  User::UpdateMatchRecord();
  return o;
}
