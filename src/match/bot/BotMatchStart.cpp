/*
 * Prepares the shared state of a bot match in a fixed order: mode, bot, puzzle package, first
 * puzzle, and only then the change of view. A package that fails or is empty returns before
 * changeToMainView, so the view does not open without a puzzle.
 */
#include "match/bot/BotMatchStart.h"

#include <exception>
#include <memory>

#include "engine/Debug.h"
#include "match/bot/Bot.h"
#include "match/bot/BotMatching.h"
#include "match/core/GameMode.h"
#include "puzzle/PuzzleData.h"
#include "puzzle/RandomMatchPuzzleData.h"
#include "services/User.h"

BotLevel BotMatchStart::ChooseBotLevel() {
  if (!User::Self) return BotLevel::normal;
  return BotMatching::GetBotLevel(User::Self->level, User::Self->stats.winningStreak);
}

bool BotMatchStart::StartBotMatch(BotLevel botLevel, const std::function<void()>& changeToMainView) {
  GameMode::ChangeGameMode(GameMode::Mode::BotMatchMode);
  Bot::SetCurrentBot(std::make_shared<Bot>(botLevel));
  std::vector<PuzzleDataPtr> package;
  try {
    package = RandomMatchPuzzleData::CastReceivedPuzzlePackage(RandomMatchPuzzleData::CreatePuzzlePackageToSend());
  } catch (const std::exception& e) {
    Debug::LogError(std::string("the bot match package could not be made: ") + e.what());
    return false;
  }
  // Calling front() on an empty vector is undefined, so this check must stay ahead of it.
  if (package.empty()) {
    Debug::LogError("the bot match package has no puzzles");
    return false;
  }
  PuzzleData::SetCurrentPuzzle(package.front());
  if (changeToMainView) changeToMainView();
  return true;
}
