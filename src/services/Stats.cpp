/*
 * Updates the counters of a player record in memory, with separate calls for match results,
 * streaks and puzzle totals. The calls do not trigger one another, so the caller combines them,
 * and User::Update sends the outcome.
 */
#include "services/Stats.h"

void Stats::UpdateMatchCount(bool isWin) {
  (isWin ? winCount : loseCount) += 1;
  matchCount += 1;
}

// A win ends the losing streak and a loss the winning streak, so at most one of the two is above
// zero after a call.
void Stats::UpdateWinningStreak(bool isWin) {
  if (isWin) {
    winningStreak += 1;
    if (winningStreak > maxWinningStreak) maxWinningStreak = winningStreak;
    losingStreak = 0;
  } else {
    winningStreak = 0;
    losingStreak += 1;
  }
}

void Stats::UpdateTriedPuzzleCount(int count) { triedPuzzleCount += count; }
void Stats::UpdateSolvedPuzzleCount(int count) { solvedPuzzleCount += count; }

void Stats::UpdateAverageAnswerTime(int totalTime, int puzzleCount) {
  if (puzzleCount == 0) return;
  // 64-bit: the sum of all solve times can pass 2^31 ms.
  long long sum = static_cast<long long>(totalTime) + static_cast<long long>(solvedPuzzleCount) * averageAnswerTime;
  long long count = static_cast<long long>(puzzleCount) + solvedPuzzleCount;
  if (count != 0) averageAnswerTime = static_cast<int>(sum / count);
}

void Stats::UpdateFriendMatchCount(bool isWin) {
  (isWin ? friendMatchWinCount : friendMatchLoseCount) += 1;
  friendMatchCount += 1;
}

void Stats::UpdateSoloModeProgress(const SoloModeProgress& progress) { soloModeProgress = progress; }
void Stats::UpdateHasGotCharacter_kestrel() { hasGotCharacter_kestrel = true; }
