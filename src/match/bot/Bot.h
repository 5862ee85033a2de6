#pragma once
// A simulated opponent: a strength with its ability table and a made-up
// profile that the match screens show like a human opponent's.

#include <functional>
#include <memory>
#include <string>

#include "match/bot/BotAbility.h"

class Bot {
 public:
  static constexpr const char* DefaultSEText = "ゴゴゴゴ";

  BotLevel botLevel = BotLevel::normal;
  BotAbility botAbility;
  std::string nickname;
  std::string iconID;
  int level = 1;
  int winStreak = 0;
  int seMode = 0;
  std::string seText = DefaultSEText;
  // Run when the match against this bot finishes / its result was shown.
  std::function<void()> onMatchFinished;
  std::function<void()> onResultShowed;

  // A bot of the strength with a made-up profile drawn for the player's
  // level (process-wide generator).
  explicit Bot(BotLevel botLevel, std::function<void()> onMatchFinished = {}, std::function<void()> onResultShowed = {});
  virtual ~Bot() = default;

  // The bot of the running or last bot match.
  static std::shared_ptr<Bot> CurrentBot;
  // Makes the bot current and the current opponent record: its nickname,
  // icon, level, shout style and text, and its winning streak.
  static void SetCurrentBot(std::shared_ptr<Bot> bot);

  // The level shown for a bot of this strength against a player of
  // `playerLevel`: 1 for debutants; for the weakest bot the bottom of the
  // player's band (beginner 1); otherwise a draw within the band.
  static int ProfileLevel(BotLevel botLevel, int playerLevel);
  // insane 2-4, strong 1-2, normal 0-1, the weak ones 0.
  static int ProfileWinStreak(BotLevel botLevel);

  static void ResetForTests() { CurrentBot.reset(); }

 protected:
  // A bot whose profile the caller fills in (the event bot).
  struct Fixed {};
  Bot(Fixed, BotLevel botLevel);
};
