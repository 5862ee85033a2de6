#pragma once
// How well a bot of each strength plays: per puzzle of a match (0-4 the main
// puzzles, 5 the sudden death) the chance of solving it and the range of
// seconds it takes.

#include <array>
#include <cstdint>
#include <map>

// Strongest first; the spellings are the system's own.
enum class BotLevel : std::int32_t { insane = 0, strong = 1, normal = 2, week = 3, veryWeek = 4 };

struct SolvingProbabilityAndSpeed {
  int probability = 0;  // percent
  int minTime = 0;      // seconds
  int maxTime = 0;      // seconds, exclusive when drawn
};

class BotAbility {
 public:
  static constexpr int SuddenDeathIndex = 5;
  std::array<SolvingProbabilityAndSpeed, 6> list{};

  static const std::map<BotLevel, BotAbility>& botAbilityDictionary();
  static const BotAbility& Of(BotLevel level);

  // A draw of 0..99 below the entry's probability. Indexes outside the table
  // use the sudden-death entry.
  bool CanSolve(int index) const;
  // A whole second from minTime to maxTime - 1 (minTime when the range is
  // empty).
  int GetSolvingTime(int index) const;
  static bool CalculateProbability(int percent);

 private:
  const SolvingProbabilityAndSpeed& Entry(int index) const;
};
