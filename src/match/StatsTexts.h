#pragma once
// The texts of the statistics dialog (StatsModal) built from a record; the
// dialog itself only places them.

#include <string>

struct Stats;

class StatsTexts {
 public:
  // "{0} (W:{1} L:{2})" with the random and bot match counts.
  static std::string RandomMatchCount(const Stats& stats);
  // "{0} (Max:{1})".
  static std::string WinStreak(const Stats& stats);
  static std::string TriedPuzzle(const Stats& stats);
  static std::string AnsweredPuzzle(const Stats& stats);
  // "{0}s avg." with the mean in seconds as a real number (shortest form:
  // 15000 ms is "15s avg.", 12345 ms "12.345s avg.").
  static std::string AnsweredTime(const Stats& stats);
  // The solo season: the stages open to play, and the answers found.
  static std::string Stage(const Stats& stats);
  static std::string SoloModeAnswer(const Stats& stats);
  // "{0} (W:{1} L:{2})" with the friend match counts.
  static std::string FriendMatchCount(const Stats& stats);
};
