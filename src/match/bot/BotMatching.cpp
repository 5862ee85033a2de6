/*
 * Turns a player's level and winning streak into a bot strength. Each number is first reduced to
 * one of four divisions, and the pair is the key into a fixed table. GetBotLevel puts the
 * losing-streak rule ahead of the table; LookUp is the table alone.
 */
#include "match/bot/BotMatching.h"

#include "services/User.h"

const std::map<BotMatching::KeyData, BotLevel>& BotMatching::botLevelDictionary() {
  using L = LevelDivision;
  using W = WinStreakDivision;
  using B = BotLevel;
  // All 16 pairs are listed; LookUp uses at(), which would throw for a missing one.
  static const std::map<KeyData, BotLevel> table{
      {{L::Low, W::Low}, B::veryWeek},     {{L::Low, W::Normal}, B::veryWeek},  {{L::Low, W::High}, B::week},
      {{L::Low, W::Epic}, B::normal},      {{L::Normal, W::Low}, B::veryWeek},  {{L::Normal, W::Normal}, B::week},
      {{L::Normal, W::High}, B::normal},   {{L::Normal, W::Epic}, B::strong},   {{L::High, W::Low}, B::week},
      {{L::High, W::Normal}, B::week},     {{L::High, W::High}, B::normal},     {{L::High, W::Epic}, B::strong},
      {{L::Epic, W::Low}, B::week},        {{L::Epic, W::Normal}, B::normal},   {{L::Epic, W::High}, B::strong},
      {{L::Epic, W::Epic}, B::insane},
  };
  return table;
}

BotMatching::LevelDivision BotMatching::GetLevelDivision(int level) {
  if (level <= 7) return LevelDivision::Low;
  if (level <= 12) return LevelDivision::Normal;
  if (level <= 16) return LevelDivision::High;
  return LevelDivision::Epic;
}

BotMatching::WinStreakDivision BotMatching::GetWinStreakDivision(int winStreak) {
  if (winStreak <= 0) return WinStreakDivision::Low;
  if (winStreak <= 2) return WinStreakDivision::Normal;
  if (winStreak <= 4) return WinStreakDivision::High;
  return WinStreakDivision::Epic;
}

BotLevel BotMatching::LookUp(int level, int winStreak) {
  // Level 14 with 3 wins gives High and High, so normal.
  return botLevelDictionary().at(KeyData{GetLevelDivision(level), GetWinStreakDivision(winStreak)});
}

BotLevel BotMatching::GetBotLevel(int level, int winStreak) {
  if (!User::Self) return BotLevel::normal;
  // The losing streak comes from User, not from the arguments: after 3 losses even level 20 gets
  // veryWeek.
  if (User::Self->stats.losingStreak > MaxLosingStreakBeforeVeryWeek) return BotLevel::veryWeek;
  return LookUp(level, winStreak);
}
