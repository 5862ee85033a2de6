/*
 * Builds a bot's made-up profile and installs a bot as the current opponent. The public
 * constructor draws name, icon, level, streak and shout style from the shared generator; the Fixed
 * one draws nothing and leaves the profile to a subclass. SetCurrentBot then passes the profile on
 * to User, so it must be filled in by that time.
 */
#include "match/bot/Bot.h"

#include "engine/Random.h"
#include "match/CharacterID.h"
#include "match/MatchingCategory.h"
#include "match/bot/BotNames.h"
#include "services/User.h"

std::shared_ptr<Bot> Bot::CurrentBot;

Bot::Bot(BotLevel botLevel_, std::function<void()> onMatchFinished_, std::function<void()> onResultShowed_)
    : botLevel(botLevel_),
      botAbility(BotAbility::Of(botLevel_)),
      onMatchFinished(std::move(onMatchFinished_)),
      onResultShowed(std::move(onResultShowed_)) {
  nickname = std::string(BotNames::GetRandomName());
  const auto& icons = CharacterID::IDList_Default();
  iconID = icons[static_cast<std::size_t>(Random::Range(0, static_cast<int>(icons.size())))];
  // Without a player record the level is drawn as for a level 1 player.
  level = ProfileLevel(botLevel, User::Self ? User::Self->level : 1);
  winStreak = ProfileWinStreak(botLevel);
  seMode = Random::Range(0, 2);
  seText = DefaultSEText;
}

Bot::Bot(Fixed, BotLevel botLevel_) : botLevel(botLevel_), botAbility(BotAbility::Of(botLevel_)) {}

int Bot::ProfileLevel(BotLevel botLevel, int playerLevel) {
  using C = MatchingCategory::CategoryName;
  C category = MatchingCategory::GetCategory(playerLevel).Name;
  bool weakest = botLevel == BotLevel::veryWeek;
  switch (category) {
    case C::beginner:
      return weakest ? 1 : Random::Range(10, 15);
    case C::intermediate:
      // Range leaves out its upper bound, so this draws 16 to 24.
      return weakest ? 16 : Random::Range(16, 25);
    case C::advanced:
      return weakest ? 26 : Random::Range(26, 40);
    case C::proficient:
      return weakest ? 41 : Random::Range(41, 60);
    case C::debutant:
      break;
  }
  return 1;
}

int Bot::ProfileWinStreak(BotLevel botLevel) {
  switch (botLevel) {
    case BotLevel::insane:
      return Random::Range(2, 5);
    case BotLevel::strong:
      return Random::Range(1, 3);
    case BotLevel::normal:
      return Random::Range(0, 2);
    case BotLevel::week:
    case BotLevel::veryWeek:
      break;
  }
  return 0;
}

void Bot::SetCurrentBot(std::shared_ptr<Bot> bot) {
  CurrentBot = std::move(bot);
  // A null bot clears CurrentBot but leaves the opponent record in User as it was.
  if (!CurrentBot) return;
  User::SetCurrentOpponentUser(CurrentBot->nickname, CurrentBot->iconID, CurrentBot->level, CurrentBot->winStreak,
                               CurrentBot->seMode, CurrentBot->seText);
}
