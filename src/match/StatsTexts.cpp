/*
 * Formats the counters of a Stats record as display strings; it keeps no state, so each text
 * depends on the record passed in alone.
 */
#include "match/StatsTexts.h"

#include <charconv>

#include "services/Stats.h"

namespace {
// The shared shape of both match counts: 12, 7 and 5 give "12 (W:7 L:5)". The total is printed as
// stored, not summed from the other two.
std::string Counts(int all, int won, int lost) {
  return std::to_string(all) + " (W:" + std::to_string(won) + " L:" + std::to_string(lost) + ")";
}
}  // namespace

std::string StatsTexts::RandomMatchCount(const Stats& s) { return Counts(s.matchCount, s.winCount, s.loseCount); }

std::string StatsTexts::WinStreak(const Stats& s) {
  return std::to_string(s.winningStreak) + " (Max:" + std::to_string(s.maxWinningStreak) + ")";
}

std::string StatsTexts::TriedPuzzle(const Stats& s) { return std::to_string(s.triedPuzzleCount); }
std::string StatsTexts::AnsweredPuzzle(const Stats& s) { return std::to_string(s.solvedPuzzleCount); }

std::string StatsTexts::AnsweredTime(const Stats& s) {
  float seconds = static_cast<float>(s.averageAnswerTime) / 1000.0f;
  char text[32];
  // to_chars writes no terminating zero, so the string is cut at end. Should the conversion fail,
  // to_string stands in with six decimals.
  auto [end, ec] = std::to_chars(text, text + sizeof text, seconds);
  std::string number = ec == std::errc() ? std::string(text, end) : std::to_string(seconds);
  return number + "s avg.";
}

std::string StatsTexts::Stage(const Stats& s) { return std::to_string(s.soloModeProgress.PlayableStageCount()); }
std::string StatsTexts::SoloModeAnswer(const Stats& s) { return std::to_string(s.soloModeProgress.GetAnswerCount()); }

std::string StatsTexts::FriendMatchCount(const Stats& s) {
  return Counts(s.friendMatchCount, s.friendMatchWinCount, s.friendMatchLoseCount);
}
