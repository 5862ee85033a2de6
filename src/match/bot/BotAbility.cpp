/*
 * Holds the fixed strength table and makes the draws on it. Of picks a row by strength, Entry a
 * column by puzzle, and CanSolve and GetSolvingTime each draw from that entry. The two draws are
 * independent: a solving time comes back even for an entry whose chance is 0, so ask CanSolve
 * first.
 */
#include "match/bot/BotAbility.h"

#include "engine/Random.h"

const std::map<BotLevel, BotAbility>& BotAbility::botAbilityDictionary() {
  using S = SolvingProbabilityAndSpeed;
  static const std::map<BotLevel, BotAbility> table{
      {BotLevel::insane, {{S{100, 10, 12}, S{100, 10, 12}, S{100, 18, 20}, S{95, 18, 22}, S{95, 18, 22}, S{95, 10, 14}}}},
      {BotLevel::strong, {{S{100, 12, 15}, S{100, 12, 15}, S{98, 18, 24}, S{90, 20, 28}, S{90, 20, 28}, S{90, 18, 24}}}},
      {BotLevel::normal, {{S{95, 16, 22}, S{95, 16, 22}, S{95, 20, 28}, S{90, 25, 40}, S{90, 30, 40}, S{90, 20, 28}}}},
      {BotLevel::week, {{S{95, 25, 40}, S{95, 25, 40}, S{50, 30, 40}, S{35, 30, 45}, S{30, 30, 45}, S{50, 30, 40}}}},
      {BotLevel::veryWeek,
       {{S{0, 9999, 10000}, S{0, 9999, 10000}, S{0, 9999, 10000}, S{0, 9999, 10000}, S{0, 9999, 10000},
         S{0, 9999, 10000}}}},
  };
  return table;
}

const BotAbility& BotAbility::Of(BotLevel level) {
  const auto& table = botAbilityDictionary();
  auto it = table.find(level);
  // A level missing from the table, such as a cast integer, plays as normal.
  return it == table.end() ? table.at(BotLevel::normal) : it->second;
}

const SolvingProbabilityAndSpeed& BotAbility::Entry(int index) const {
  if (index < 0 || index >= static_cast<int>(list.size())) return list[SuddenDeathIndex];
  return list[static_cast<std::size_t>(index)];
}

bool BotAbility::CanSolve(int index) const { return CalculateProbability(Entry(index).probability); }

int BotAbility::GetSolvingTime(int index) const {
  const auto& e = Entry(index);
  if (e.maxTime <= e.minTime) return e.minTime;
  return Random::Range(e.minTime, e.maxTime);
}

// At 95 the draws 0 to 94 succeed and 95 to 99 fail; 0 never succeeds and 100 always does.
bool BotAbility::CalculateProbability(int percent) { return Random::Range(0, 100) < percent; }
