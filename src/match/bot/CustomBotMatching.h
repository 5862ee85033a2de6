#pragma once
// The event bot (Kestrel) and the rule that would offer it: a player of level
// 6 or more who does not have the character yet meets it with a chance of 1
// in the remaining tries (of 50), once per new try. No flow offers it yet;
// whoever starts bot matches decides when to ask IsKestrelMatch().

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "match/CharacterID.h"
#include "match/bot/Bot.h"

// A bot with a fixed profile, named by its character.
class CustomBot : public Bot {
 public:
  CharacterID::ID id;
  CustomBot(CharacterID::ID id, BotLevel botLevel, const std::string& nickname, int level, int winStreak, int seMode,
            const std::string& seText, std::function<void()> onMatchFinished, std::function<void()> onResultShowed);
};

// An event character: offered (and shown) only once the player has it.
struct CustomCharacter {
  CharacterID::ID id;
  bool IsAvailable() const;
};

class CustomCharacters {
 public:
  static const std::vector<CustomCharacter> caracters;
  // Whether a character may be offered: every ordinary character, and an
  // event character once it is available.
  static bool IsOffered(const std::string& id);
};

class CustomBotMatching {
 public:
  static constexpr int maxTryCount = 50;
  static constexpr int minimumLevel = 6;
  static constexpr const char* RareBotHeader = "NEW KOMPAN";
  static constexpr const char* RareBotBody = "Kestrel Joins the Battle!";
  static constexpr const char* RareBotButton = "OK";
  static constexpr const char* KestrelSEText = "HappyNewYear!";

  // The dialog that announces the new character (RareBotModal), installed by
  // the screens: header, body, button text and what runs once it closed.
  using RareBotPresenter = std::function<void(const std::string& header, const std::string& body,
                                              const std::string& button, std::function<void()> onClose)>;
  static RareBotPresenter showRareBotModal;

  // The one event bot, made fresh (its callbacks read the progress record
  // when they run).
  static std::vector<std::shared_ptr<CustomBot>> customBots();
  static std::shared_ptr<CustomBot> KestrelBot();

  // Reads and updates the stored flag "NewTry" and count "KestrelTryCount".
  static bool IsKestrelMatch();
  static void UpdateKestrelTryCount(bool isWin);

  static void ResetForTests() { showRareBotModal = nullptr; }
};
