#pragma once
// The strength of the bot met after random matching gives up: a player on a
// losing run meets one that cannot win, a strong player on a winning run a
// fast one.

#include <cstdint>
#include <map>

#include "match/bot/BotAbility.h"

class BotMatching {
 public:
  enum class LevelDivision : std::int32_t { Epic = 0, High = 1, Normal = 2, Low = 3 };
  enum class WinStreakDivision : std::int32_t { Epic = 0, High = 1, Normal = 2, Low = 3 };

  struct KeyData {
    LevelDivision levelDivision;
    WinStreakDivision winStreakDivision;
    friend auto operator<=>(const KeyData&, const KeyData&) = default;
  };

  // Losing streak above this forces the weakest bot.
  static constexpr int MaxLosingStreakBeforeVeryWeek = 2;

  static const std::map<KeyData, BotLevel>& botLevelDictionary();
  // Up to 7 Low, 8-12 Normal, 13-16 High, 17 and above Epic.
  static LevelDivision GetLevelDivision(int level);
  // 0 or below Low, 1-2 Normal, 3-4 High, 5 and above Epic.
  static WinStreakDivision GetWinStreakDivision(int winStreak);

  // normal without a player record; veryWeek on a losing streak above 2;
  // otherwise the table.
  static BotLevel GetBotLevel(int level, int winStreak);
  // The table alone, for a record that is not the player's.
  static BotLevel LookUp(int level, int winStreak);
};
