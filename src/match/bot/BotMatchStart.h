#pragma once
// Starting a bot match before its screen opens: what the random matching
// dialog does when it gives up waiting, and what the launcher's bot match
// button does. The screen side passes the change to the match view.

#include <functional>

#include "match/bot/BotAbility.h"

class BotMatchStart {
 public:
  // The strength for the player's record: level and winning streak (and
  // the losing run); normal without a record.
  static BotLevel ChooseBotLevel();

  // Mode BotMatchMode; a bot of the strength becomes the current bot and
  // opponent; a match package is made here and installed as if received
  // (five main puzzles and the sudden death); the first puzzle becomes
  // current; then changeToMainView runs. False (with the error logged and
  // nothing changed but the mode and bot) when the package could not be made.
  static bool StartBotMatch(BotLevel botLevel, const std::function<void()>& changeToMainView);
};
