/*
 * Holds a player's match and solo-mode statistics as plain values that the Update methods change
 * and MapFields exposes to a mapper. User keeps it inside the player record, so changes here are
 * local until that record is sent. The methods leave matchLogs, averageAnswerTimeForLast10Matches
 * and triedPuzzlePackageCount alone.
 */
#pragma once
// The match and solo-mode statistics of a player record.

#include <vector>

#include "services/MatchLog.h"
#include "services/SoloModeProgress.h"

struct Stats {
  int matchCount = 0;
  int winCount = 0;
  int loseCount = 0;
  int winningStreak = 0;
  // Raised by UpdateWinningStreak when the current streak passes it, and not lowered by a loss.
  int maxWinningStreak = 0;
  int losingStreak = 0;
  std::vector<MatchLog> matchLogs;
  int triedPuzzleCount = 0;
  int solvedPuzzleCount = 0;
  // Mean solve time in milliseconds over solvedPuzzleCount puzzles; the two must stay in step,
  // because the next average is rebuilt from their product.
  int averageAnswerTime = 0;
  int averageAnswerTimeForLast10Matches = 0;
  int triedPuzzlePackageCount = 0;
  SoloModeProgress soloModeProgress;
  // SoloModeProgress::AddPoint adds to this as well as to the season's own points, and replacing
  // soloModeProgress does not reset it.
  int pointInTotal = 0;
  int friendMatchCount = 0;
  int friendMatchWinCount = 0;
  int friendMatchLoseCount = 0;
  bool hasGotCharacter_kestrel = false;

  // The strings are the names the data is stored and sent under, so renaming a member must leave
  // its string as it is. A new field needs a line here to be mapped.
  template <typename M>
  void MapFields(M& m) {
    m("matchCount", matchCount);
    m("winCount", winCount);
    m("loseCount", loseCount);
    m("winningStreak", winningStreak);
    m("maxWinningStreak", maxWinningStreak);
    m("losingStreak", losingStreak);
    m("matchLogs", matchLogs);
    m("triedPuzzleCount", triedPuzzleCount);
    m("solvedPuzzleCount", solvedPuzzleCount);
    m("averageAnswerTime", averageAnswerTime);
    m("averageAnswerTimeForLast10Matches", averageAnswerTimeForLast10Matches);
    m("triedPuzzlePackageCount", triedPuzzlePackageCount);
    m("soloModeProgress", soloModeProgress);
    m("pointInTotal", pointInTotal);
    m("friendMatchCount", friendMatchCount);
    m("friendMatchWinCount", friendMatchWinCount);
    m("friendMatchLoseCount", friendMatchLoseCount);
    m("hasGotCharacter_kestrel", hasGotCharacter_kestrel);
  }

  void UpdateMatchCount(bool isWin);
  void UpdateWinningStreak(bool isWin);
  void UpdateTriedPuzzleCount(int count);
  void UpdateSolvedPuzzleCount(int count);
  // Runs before UpdateSolvedPuzzleCount adds the same match's count.
  void UpdateAverageAnswerTime(int totalTime, int puzzleCount);
  void UpdateFriendMatchCount(bool isWin);
  void UpdateSoloModeProgress(const SoloModeProgress& progress);
  void UpdateHasGotCharacter_kestrel();
};
